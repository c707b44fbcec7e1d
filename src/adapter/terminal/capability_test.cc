/*
 * Table-tests DetectCapability with stubbed Destination functions and a map-backed environment.
 * One table covers the terminal-and-locale path and one covers the Windows console path. Each case
 * changes one thing from a fully capable setup and names its effect, so a failure message says
 * which rule moved.
 */
#include "adapter/terminal/capability.h"

#include <gtest/gtest.h>

#include <map>

namespace lv::terminal {
namespace {

using Env = std::map<std::string, std::string>;

// An unset name gives nullopt, while a name set to an empty string gives an empty value; the
// NO_COLOR and locale cases depend on that difference.
LookupEnv LookupIn(Env env) {
  return [env = std::move(env)](std::string_view name) -> std::optional<std::string> {
    auto it = env.find(std::string(name));
    return it == env.end() ? std::nullopt : std::optional(it->second);
  };
}

// No console_mode is given, so these destinations always take the terminal path.
Destination Console(bool char_device, bool terminal) {
  return Destination{.is_char_device = [=] { return char_device; }, .is_terminal = [=] { return terminal; }};
}

constexpr Capability kNone{};
constexpr Capability kBoth{ColorMode::kANSI, GlyphMode::kUnicode};
constexpr Capability kGlyphOnly{ColorMode::kNone, GlyphMode::kUnicode};
constexpr Capability kColorOnly{ColorMode::kANSI, GlyphMode::kASCII};

TEST(Capability, Decision) {
  const Env good{{"TERM", "xterm-256color"}, {"LANG", "en_US.UTF-8"}};
  // Copies good and overrides or adds the given variables, so each case differs from it only in
  // what it lists.
  auto with = [&](Env changes) {
    Env env = good;
    for (auto& [k, v] : changes) env[k] = v;
    return env;
  };
  // Cases worth tracing: LC_ALL=C is the first non-empty locale variable, so it yields ASCII
  // despite LANG. An empty LC_ALL is skipped, so LC_CTYPE=de_DE.utf8 gives Unicode. A destination
  // with no is_char_device function gets nothing even though is_terminal says yes.
  const struct {
    const char* name;
    std::optional<Destination> destination;
    Env env;
    bool no_color;
    Capability want;
  } cases[] = {
      {"capable console", Console(true, true), good, false, kBoth},
      {"no destination", std::nullopt, good, false, kNone},
      {"file or pipe", Console(false, true), good, false, kNone},
      {"unanswerable file question", Destination{.is_terminal = [] { return true; }}, good, false, kNone},
      {"character device that is no terminal", Console(true, false), good, false, kGlyphOnly},
      {"empty NO_COLOR keeps colour", Console(true, true), with({{"NO_COLOR", ""}}), false, kBoth},
      {"NO_COLOR=1", Console(true, true), with({{"NO_COLOR", "1"}}), false, kGlyphOnly},
      {"no-colour switch", Console(true, true), good, true, kGlyphOnly},
      {"dumb terminal", Console(true, true), with({{"TERM", "dumb"}}), false, kGlyphOnly},
      {"TERM unset", Console(true, true), Env{{"LANG", "C.UTF-8"}}, false, kGlyphOnly},
      {"LC_ALL wins over LANG", Console(true, true), with({{"LC_ALL", "C"}}), false, kColorOnly},
      {"empty LC_ALL is skipped", Console(true, true), with({{"LC_ALL", ""}, {"LC_CTYPE", "de_DE.utf8"}}),
       false, kBoth},
      {"LC_CTYPE before LANG", Console(true, true), with({{"LC_CTYPE", "POSIX"}}), false, kColorOnly},
      {"no locale at all", Console(true, true), Env{{"TERM", "xterm"}}, false, kColorOnly},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DetectCapability(c.destination, LookupIn(c.env), c.no_color), c.want) << c.name;
  // With a null lookup colour is still wanted, but TERM reads as unset and no locale is UTF-8, so
  // both fall to the zero value.
  EXPECT_EQ(DetectCapability(Console(true, true), nullptr, false), kNone)
      << "without a lookup nothing is known";
}

// A Windows console: its mode and output code page decide; TERM and the locale do not count.
TEST(Capability, WindowsConsole) {
  using Answer = std::optional<std::uint32_t>;
  // is_terminal is left empty because the console path never asks it.
  auto windows_console = [](Answer mode, Answer code_page) {
    return Destination{.is_char_device = [] { return true; },
                       .console_mode = [=] { return mode; },
                       .output_code_page = [=] { return code_page; }};
  };
  // 0x0005 carries the 0x0004 flag; the 0x0003 used below does not, so that case gets no colour.
  constexpr std::uint32_t kProcessed = 0x0001 | kVirtualTerminalProcessing;  // with ENABLE_PROCESSED_OUTPUT
  const Env none;
  // The no-colour switch together with code page 437 removes colour and leaves ASCII, giving
  // nothing at all.
  const struct {
    const char* name;
    Destination destination;
    Env env;
    bool no_color;
    Capability want;
  } cases[] = {
      {"escape processing on, UTF-8", windows_console(kProcessed, kUTF8CodePage), none, false, kBoth},
      {"escape processing off, UTF-8", windows_console(0x0003, kUTF8CodePage), none, false, kGlyphOnly},
      {"escape processing on, code page 437", windows_console(kProcessed, 437), none, false, kColorOnly},
      {"mode query fails", windows_console(std::nullopt, kUTF8CodePage), none, false, kGlyphOnly},
      {"code page query fails", windows_console(kProcessed, std::nullopt), none, false, kColorOnly},
      {"TERM=dumb and a C locale do not count", windows_console(kProcessed, kUTF8CodePage),
       Env{{"TERM", "dumb"}, {"LC_ALL", "C"}}, false, kBoth},
      {"empty NO_COLOR keeps colour", windows_console(kProcessed, kUTF8CodePage), Env{{"NO_COLOR", ""}},
       false, kBoth},
      {"NO_COLOR=1", windows_console(kProcessed, kUTF8CodePage), Env{{"NO_COLOR", "1"}}, false, kGlyphOnly},
      {"no-colour switch", windows_console(kProcessed, 437), none, true, kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DetectCapability(c.destination, LookupIn(c.env), c.no_color), c.want) << c.name;

  // On the console path a null lookup only means NO_COLOR is unset, and TERM and the locale are
  // never read, so both capabilities stay.
  EXPECT_EQ(DetectCapability(windows_console(kProcessed, kUTF8CodePage), nullptr, false), kBoth)
      << "without a lookup colour is still wanted";
  Destination not_character = windows_console(kProcessed, kUTF8CodePage);
  // The character-device check comes before the console path, so a good mode and code page cannot
  // rescue a pipe.
  not_character.is_char_device = [] { return false; };
  EXPECT_EQ(DetectCapability(not_character, LookupIn(none), false), kNone) << "a file or a pipe";
  Destination no_code_page = windows_console(kProcessed, kUTF8CodePage);
  // A missing code page function reads as a failed query: colour comes from the mode and the marks
  // stay ASCII.
  no_code_page.output_code_page = nullptr;
  EXPECT_EQ(DetectCapability(no_code_page, LookupIn(none), false), kColorOnly)
      << "code page function missing";
}

}  // namespace
}  // namespace lv::terminal
