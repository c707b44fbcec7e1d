// Random scripts, mutated from the hostile fixtures, through one evaluation in a sandbox child: the
// child always answers or is ended, and the parent always comes back with an outcome it knows.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "adapter/pac/isolated.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono_literals;
  static const lv::pac::Isolated kIso = [] {
    lv::pac::Isolated i;
    i.start = lv::pac::StartProgram(LV_PAC_CHILD);
    i.program = "0.3.0";
    i.sandbox = lv::pac::LiveSandbox();
    i.sandbox.budget = 100ms;
    i.sandbox.ceiling = 8u << 20;
    i.sandbox.ports.resolve = [](std::string_view) -> lv::Result<std::vector<std::string>> {
      return std::vector<std::string>{"192.0.2.1"};
    };
    return i;
  }();
  const auto start = std::chrono::steady_clock::now();
  const std::string source(reinterpret_cast<const char*>(data), size);
  auto r = kIso.Evaluate(lv::Context(), source, "http://a.example/", "a.example");
  const auto took = std::chrono::steady_clock::now() - start;
  static const std::vector<std::string> kNown = {"answered",   "no_answer",       "malformed",
                                                 "time_limit", "memory_ceiling",  "stack_limit",
                                                 "too_large",  "evaluator_failed"};
  bool ok = false;
  for (const auto& k : kNown) ok = ok || r.outcome == k;
  // Ended at the latest when the parent's own deadline passes, plus room to reap the child on a busy machine.
  if (!ok || took > kIso.sandbox.budget + kIso.allowance + 10s) std::abort();
  return 0;
}
