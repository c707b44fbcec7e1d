// One evaluation in a sandbox child, ordinary and hostile, with the live limits: the time per
// evaluation, and that time as a ratio to the budget ("of_budget"; a hostile script should stay below
// 1 + the parent's allowance / budget, about 1.71).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "adapter/pac/isolated.h"

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(LV_SOURCE_DIR) + "/src/adapter/pac/testdata/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const lv::pac::Isolated& Live() {
  static const lv::pac::Isolated kIso = [] {
    lv::pac::Isolated i;
    i.start = lv::pac::StartProgram(LV_PAC_CHILD);
    i.program = "0.3.0";
    i.sandbox = lv::pac::LiveSandbox();
    i.sandbox.ports.resolve = [](std::string_view) -> lv::Result<std::vector<std::string>> {
      return std::vector<std::string>{"192.0.2.1"};
    };
    return i;
  }();
  return kIso;
}

void Evaluate(benchmark::State& state, const std::string& fixture) {
  const std::string source = Fixture(fixture);
  const auto& iso = Live();
  std::string outcome;
  std::chrono::duration<double> spent{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto r = iso.Evaluate(lv::Context(), source, "http://www.example/", "www.example");
    spent += std::chrono::steady_clock::now() - start;
    outcome = r.outcome;
    benchmark::DoNotOptimize(r);
  }
  const double budget = std::chrono::duration<double>(iso.sandbox.budget).count();
  state.counters["of_budget"] = spent.count() / static_cast<double>(state.iterations()) / budget;
  state.SetLabel(outcome);
}

}  // namespace

BENCHMARK_CAPTURE(Evaluate, ordinary, std::string("ordinary.js"))->Unit(benchmark::kMillisecond);
#define LV_HOSTILE(name)                                                 \
  BENCHMARK_CAPTURE(Evaluate, name, std::string("hostile/" #name ".js")) \
      ->Unit(benchmark::kMillisecond)                                    \
      ->Iterations(3)
LV_HOSTILE(endless_loop);
LV_HOSTILE(swallowed_loop);
LV_HOSTILE(string_doubling);
LV_HOSTILE(array_growth);
LV_HOSTILE(recursion_direct);
LV_HOSTILE(recursion_map);
LV_HOSTILE(regex_backtracking);
LV_HOSTILE(huge_join);
LV_HOSTILE(answer_10mb);
LV_HOSTILE(lookups_100);
LV_HOSTILE(date_random);
LV_HOSTILE(syntax_error);
LV_HOSTILE(throws);
LV_HOSTILE(no_function);
LV_HOSTILE(not_utf8);

BENCHMARK_MAIN();
