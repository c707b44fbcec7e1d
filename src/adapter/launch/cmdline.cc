/*
 * Builds a Windows command line by quoting each argument so the child's parser reads back exactly
 * the given list.
 */
#include "adapter/launch/cmdline.h"

#include <fmt/format.h>

namespace lv::launch {

std::string QuoteArgument(std::string_view arg) {
  // An empty argument needs quotes, or it would vanish from the line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them: then each stands doubled, and the quote escaped.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    out += c;
    backslashes = 0;
  }
  out.append(2 * backslashes, '\\');
  out += '"';
  return out;
}

Result<std::string> CommandLine(std::string_view program, const std::vector<std::string>& args) {
  if (program.find('"') != std::string_view::npos)
    return Fail(fmt::format("{} holds a double quote, which no program path on Windows can", program));
  std::string line = "\"" + std::string(program) + "\"";
  for (const auto& arg : args) {
    line += ' ';
    line += QuoteArgument(arg);
  }
  if (line.find('\0') != std::string::npos)
    return Fail(
        fmt::format("an argument for {} holds a NUL character, which a command line cannot carry", program));
  return line;
}

}  // namespace lv::launch
