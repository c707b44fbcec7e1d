// Running a runtime's own executable as a probe: absolute paths only, standard input from the null
// device, each output stream capped, bound to the context, and the whole process tree ended when
// the context ends.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace lv::probe {

inline constexpr ErrorId kErrNotAbsolute{
    "an executable has to be an absolute path, not a name for somebody else's PATH to resolve"};

// Bytes kept of each output stream.
inline constexpr std::size_t kOutputLimit = 1048576;
// How long the streams may stay open once the process is gone.
inline constexpr std::chrono::seconds kWaitDelay{2};

struct Output {
  std::string stdout_text;
  std::string stderr_text;
  int exit_code = 0;  // -1 when the platform gives none (ended by a signal)
  bool truncated = false;
};

using Runner = std::function<Result<Output>(const Context& ctx, const std::string& executable,
                                            const std::vector<std::string>& args)>;

// Runs with this process's environment.
Result<Output> Run(const Context& ctx, const std::string& executable, const std::vector<std::string>& args);

// A runner whose children see this process's environment without the named variables (compared
// exactly or ignoring case).
Runner Without(std::vector<std::string> names);

// The environment entries without the named ones; an entry's name ends at the first "=" after its
// first character.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& entries,
                                            const std::vector<std::string>& names);

}  // namespace lv::probe
