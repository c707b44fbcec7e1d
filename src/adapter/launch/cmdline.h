// The Windows command line of a child: one text that the child splits back into its arguments. The
// quoting follows the rules the C runtime and CommandLineToArgvW read by, so that every argument comes
// back exactly as given, whatever spaces, quotes and backslashes it holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lv::launch {

// One argument as the command line carries it: as it is when it is not empty and holds no space, tab,
// line feed, vertical tab or double quote; otherwise in double quotes, each quote preceded by a
// backslash, and each run of backslashes doubled where it ends before a quote or the closing quote.
std::string QuoteArgument(std::string_view arg);

// The program path (in double quotes, since the first word is read without escapes) and the quoted
// arguments, separated by single spaces. A path holding a double quote, or a NUL anywhere, cannot be
// carried and is an error.
Result<std::string> CommandLine(std::string_view program, const std::vector<std::string>& args);

}  // namespace lv::launch
