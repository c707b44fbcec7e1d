// The one failure record of the command layer: the exit code it ends with and the sentence the user reads.
#pragma once

#include <string>

#include "core/exitcode/exitcode.h"

namespace lv::cmd {

inline constexpr const char* kProgram = "linkvetter";
inline constexpr const char* kVersion = "0.3.0";
inline constexpr const char* kReportSchema = "2.5";
inline constexpr const char* kToolSchema = "1.0";
inline constexpr const char* kExampleURL = "https://example.org";

struct Fault {
  exitcode::Code code;
  std::string message;  // without the program-name prefix or a final line break
};

}  // namespace lv::cmd
