/*
 * Turns the answers of a Destination and an environment lookup into a Capability. DetectCapability
 * first requires a character device. It then takes the console path when console_mode is provided,
 * where the console's mode and code page decide; otherwise it asks for a terminal, a TERM value
 * and a UTF-8 locale. Ask and Lookup read a missing function as "no" and "unset", so a partly
 * filled Destination or a null lookup simply gives fewer capabilities.
 */
#include "adapter/terminal/capability.h"

#include "base/text.h"

namespace lv::terminal {
namespace {

bool Ask(const std::function<bool()>& question) {
  return question && question();
}

std::optional<std::string> Lookup(const LookupEnv& env, std::string_view name) {
  return env ? env(name) : std::nullopt;
}

bool ColorWanted(const LookupEnv& env, bool no_color_requested) {
  if (no_color_requested) return false;
  auto no_color = Lookup(env, "NO_COLOR");
  // An unset or empty NO_COLOR leaves colour wanted; any other value refuses it.
  return !no_color || no_color->empty();
}

bool ColorShown(const Destination& d, const LookupEnv& env) {
  if (!Ask(d.is_terminal)) return false;
  auto term = Lookup(env, "TERM");
  return term && *term != "dumb";
}

// The locale's character set decides whether the console can draw the marks.
bool Utf8Locale(const LookupEnv& env) {
  for (std::string_view name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    auto value = Lookup(env, name);
    // The first variable with a non-empty value decides, so LC_ALL=C beats LANG=en_US.UTF-8 and
    // gives ASCII.
    if (!value || value->empty()) continue;
    std::string lower = text::ToLowerASCII(*value);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

// A Windows console: the mode and the code page it already has; nothing is switched on.
Capability ConsoleCapability(const Destination& d, bool wanted) {
  Capability c;
  // Called without a check because DetectCapability only comes here when console_mode is set.
  auto mode = d.console_mode();
  if (wanted && mode && (*mode & kVirtualTerminalProcessing) != 0) c.color = ColorMode::kANSI;
  auto code_page = d.output_code_page ? d.output_code_page() : std::nullopt;
  if (code_page == kUTF8CodePage) c.glyph = GlyphMode::kUnicode;
  return c;
}

}  // namespace

Capability DetectCapability(const std::optional<Destination>& destination, const LookupEnv& lookup_env,
                            bool no_color_requested) {
  if (!destination || !Ask(destination->is_char_device)) return {};
  if (destination->console_mode)
    return ConsoleCapability(*destination, ColorWanted(lookup_env, no_color_requested));
  Capability c;
  if (ColorWanted(lookup_env, no_color_requested) && ColorShown(*destination, lookup_env))
    c.color = ColorMode::kANSI;
  if (Utf8Locale(lookup_env)) c.glyph = GlyphMode::kUnicode;
  return c;
}

}  // namespace lv::terminal
