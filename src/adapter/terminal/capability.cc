#include "adapter/terminal/capability.h"

#include "base/text.h"

namespace lv::terminal {
namespace {

bool ask(const std::function<bool()>& question) {
  return question && question();
}

std::optional<std::string> lookup(const LookupEnv& env, std::string_view name) {
  return env ? env(name) : std::nullopt;
}

bool colorWanted(const LookupEnv& env, bool noColorRequested) {
  if (noColorRequested) return false;
  auto noColor = lookup(env, "NO_COLOR");
  return !noColor || noColor->empty();
}

bool colorShown(const Destination& d, const LookupEnv& env) {
  if (!ask(d.isTerminal)) return false;
  auto term = lookup(env, "TERM");
  return term && *term != "dumb";
}

// The locale's character set decides whether the console can draw the marks.
bool utf8Locale(const LookupEnv& env) {
  for (std::string_view name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    auto value = lookup(env, name);
    if (!value || value->empty()) continue;
    std::string lower = text::ToLowerASCII(*value);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

// A Windows console: the mode and the code page it already has; nothing is switched on.
Capability consoleCapability(const Destination& d, bool wanted) {
  Capability c;
  auto mode = d.consoleMode();
  if (wanted && mode && (*mode & kVirtualTerminalProcessing) != 0) c.Color = ColorMode::kANSI;
  auto codePage = d.outputCodePage ? d.outputCodePage() : std::nullopt;
  if (codePage == kUTF8CodePage) c.Glyph = GlyphMode::kUnicode;
  return c;
}

}  // namespace

Capability DetectCapability(const std::optional<Destination>& destination, const LookupEnv& lookupEnv,
                            bool noColorRequested) {
  if (!destination || !ask(destination->isCharDevice)) return {};
  if (destination->consoleMode) return consoleCapability(*destination, colorWanted(lookupEnv, noColorRequested));
  Capability c;
  if (colorWanted(lookupEnv, noColorRequested) && colorShown(*destination, lookupEnv))
    c.Color = ColorMode::kANSI;
  if (utf8Locale(lookupEnv)) c.Glyph = GlyphMode::kUnicode;
  return c;
}

}  // namespace lv::terminal
