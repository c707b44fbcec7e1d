// What the platform sides of the runner share: the capped stream and the one call that starts a child,
// collects its output and ends its tree.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "adapter/probe/run.h"

namespace lv::probe::detail {

// Keeps the first OutputLimit bytes and notes that more came; every write counts as taken.
struct Capped {
  std::string kept;
  bool over = false;
  void Add(const char* data, std::size_t n) {
    std::size_t room = kOutputLimit - std::min(kOutputLimit, kept.size());
    kept.append(data, std::min(room, n));
    if (n > room) over = true;
  }
};

// Checks the path is absolute, starts the child with standard input from the null device and the given
// environment (this process's own when absent), and collects its output under the context.
Result<Output> Start(const Context& ctx, const std::string& executable, const std::vector<std::string>& args,
                     std::optional<std::vector<std::string>> environment);

// The error for a path that is not absolute.
Error NotAbsolute(const std::string& executable);
// The error for a child the context ended (done is the context's error).
Error Stopped(const std::string& executable, const Error& done);
// The error for a child gone with its output streams still held open (by what it started).
Error LeftOpen(const std::string& executable);

}  // namespace lv::probe::detail
