/*
 * Maps an exit code's integer to its name and meaning through a fixed registry scanned entry by
 * entry. A code absent from the registry gets an empty name and meaning, and Code::Valid tests
 * exactly that. All returns the named constants in registry order.
 */
#include "core/exitcode/exitcode.h"

#include <array>

namespace lv::exitcode {
namespace {

struct Entry {
  int code;
  std::string_view name, meaning;
};
constexpr std::array<Entry, 9> kRegistry{{
    {0, "OK", "everything that mattered was assessed and passed"},
    {1, "RUNTIME", "linkvetter itself failed"},
    {2, "USAGE", "bad invocation syntax or an unknown flag"},
    {3, "CONFIG", "flags are valid on their own but contradictory or unsatisfiable"},
    {4, "DIAGNOSIS", "the run succeeded and found at least one failure"},
    {5, "INCONCLUSIVE", "no failure, but at least one thing could not be assessed"},
    {6, "IO", "the report could not be written"},
    {130, "INTERRUPTED", "interrupted by the user"},
    {143, "TERMINATED", "terminated by the system"},
}};

// Returns a pointer into the static registry, or null when no entry has this code.
const Entry* Find(int code) {
  for (const auto& e : kRegistry) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

}  // namespace

std::string_view Code::Name() const {
  auto e = Find(value_);
  return e ? e->name : std::string_view();
}

std::string_view Code::Meaning() const {
  auto e = Find(value_);
  return e ? e->meaning : std::string_view();
}

// kAll must hold the same nine codes as kRegistry in the same order; a new code needs both arrays
// and both sizes changed.
std::span<const Code> All() {
  static constexpr std::array<Code, 9> kAll{kOk,           kRuntime, kUsage,       kConfig,    kDiagnosis,
                                            kInconclusive, kIo,      kInterrupted, kTerminated};
  return kAll;
}

}  // namespace lv::exitcode
