// The one wording of a named file that could not be read, shared by every command that reads one.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "core/exitcode/exitcode.h"

namespace lv::file {

// A complaint for the command layer: its exit code and its message.
struct Unreadable {
  exitcode::Code code;
  std::string message;
};

// by names the file (a switch such as "--from"), what is the thing it should hold ("report"),
// tooLarge finishes "which is %s so it was not read". Always a CONFIG failure.
Unreadable UnreadableNamed(std::string_view by, std::string_view what, std::string_view too_large,
                           std::string_view path, const Error& err);

}  // namespace lv::file
