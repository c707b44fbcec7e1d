// The process's arguments and environment variables as UTF-8, converted once at the edge.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/linkvetter/fault.h"

namespace lv::cmd {

// The arguments after the program's name. On POSIX the bytes as given. On Windows the command line
// the system keeps in UTF-16 (argv holds it in the ANSI code page, which loses what that page lacks),
// and an argument with no UTF-8 form (a lone surrogate) is refused.
std::expected<std::vector<std::string>, Fault> Arguments(int argc, char** argv);

// The value of an environment variable, absent when it is not set. On Windows read in UTF-16 and
// converted, a lone surrogate kept in a form that is not UTF-8 (file::NarrowMarked).
std::optional<std::string> Variable(std::string_view name);

#if defined(_WIN32)
// The arguments from their UTF-16 form, the program's name already left out.
std::expected<std::vector<std::string>, Fault> ArgumentsFromWide(std::span<const std::wstring_view> wide);
#endif

}  // namespace lv::cmd
