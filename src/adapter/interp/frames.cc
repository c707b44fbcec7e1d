/*
 * Pulls the first frame of script code out of the interpreter's stack text. The text is read line
 * by line, the first line is skipped as the error's own message, and each later line is tried as
 * "at NAME (SOURCE:LINE)" after trailing flag words are stripped.
 */
#include "adapter/interp/frames.h"

#include <array>
#include <charconv>

namespace lv::interp {

namespace {

// Words the interpreter writes after a frame to say how the function ran.
constexpr std::array<std::string_view, 5> kFlags = {" strict", " tailcall", " construct", " directeval",
                                                    " preventsyield"};

std::string_view WithoutFlags(std::string_view line) {
  // The scan repeats until no flag matches, so flags in any order and number come off: "f (a.js:3)
  // strict tailcall" becomes "f (a.js:3)".
  for (bool again = true; again;) {
    again = false;
    for (auto flag : kFlags) {
      if (line.ends_with(flag)) {
        line.remove_suffix(flag.size());
        again = true;
      }
    }
  }
  return line;
}

// "at NAME (SOURCE:LINE)", the form of a frame of script code.
std::optional<Frame> ScriptFrame(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (!line.starts_with("at ")) return std::nullopt;
  line = WithoutFlags(line.substr(3));
  if (!line.ends_with(')')) return std::nullopt;
  // The last " (" is taken, so a function name that itself holds " (" still parses.
  const auto open = line.rfind(" (");
  if (open == std::string_view::npos) return std::nullopt;
  // This drops the " (" and the closing ")": for "f (a.js:12)", open is 1 and the size is 11, so
  // this takes 7 bytes from offset 3, giving "a.js:12".
  std::string_view place = line.substr(open + 2, line.size() - open - 3);
  const auto colon = place.rfind(':');
  // The last colon is taken, so a source holding colons keeps them, and an empty line number is
  // refused.
  if (colon == std::string_view::npos || colon + 1 == place.size()) return std::nullopt;
  std::string_view digits = place.substr(colon + 1);
  Frame f;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), f.line);
  // Every digit must be used, so "12a" or a number too large for an unsigned long refuses the
  // frame.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  std::string_view name = line.substr(0, open);
  f.function = name.empty() || name == "[anon]" ? "<anonymous>" : std::string(name);
  f.source = place.substr(0, colon);
  return f;
}

}  // namespace

std::optional<Frame> FirstScriptFrame(std::string_view stack) {
  bool first = true;
  while (!stack.empty()) {
    const auto nl = stack.find('\n');
    std::string_view line = stack.substr(0, nl);
    stack = nl == std::string_view::npos ? std::string_view() : stack.substr(nl + 1);
    if (first) {  // the error's own text
      first = false;
      continue;
    }
    if (auto f = ScriptFrame(line)) return f;
  }
  return std::nullopt;
}

}  // namespace lv::interp
