#include "adapter/terminal/capability.h"

#include <gtest/gtest.h>

#include <map>

namespace lv::terminal {
namespace {

using Env = std::map<std::string, std::string>;

LookupEnv lookupIn(Env env) {
  return [env = std::move(env)](std::string_view name) -> std::optional<std::string> {
    auto it = env.find(std::string(name));
    return it == env.end() ? std::nullopt : std::optional(it->second);
  };
}

Destination console(bool charDevice, bool terminal) {
  return Destination{.isCharDevice = [=] { return charDevice; }, .isTerminal = [=] { return terminal; }};
}

constexpr Capability kNone{};
constexpr Capability kBoth{ColorMode::kANSI, GlyphMode::kUnicode};
constexpr Capability kGlyphOnly{ColorMode::kNone, GlyphMode::kUnicode};
constexpr Capability kColorOnly{ColorMode::kANSI, GlyphMode::kASCII};

TEST(Capability, Decision) {
  const Env good{{"TERM", "xterm-256color"}, {"LANG", "en_US.UTF-8"}};
  auto with = [&](Env changes) {
    Env env = good;
    for (auto& [k, v] : changes) env[k] = v;
    return env;
  };
  const struct {
    const char* name;
    std::optional<Destination> destination;
    Env env;
    bool noColor;
    Capability want;
  } cases[] = {
      {"capable console", console(true, true), good, false, kBoth},
      {"no destination", std::nullopt, good, false, kNone},
      {"file or pipe", console(false, true), good, false, kNone},
      {"unanswerable file question", Destination{.isTerminal = [] { return true; }}, good, false, kNone},
      {"character device that is no terminal", console(true, false), good, false, kGlyphOnly},
      {"empty NO_COLOR keeps colour", console(true, true), with({{"NO_COLOR", ""}}), false, kBoth},
      {"NO_COLOR=1", console(true, true), with({{"NO_COLOR", "1"}}), false, kGlyphOnly},
      {"no-colour switch", console(true, true), good, true, kGlyphOnly},
      {"dumb terminal", console(true, true), with({{"TERM", "dumb"}}), false, kGlyphOnly},
      {"TERM unset", console(true, true), Env{{"LANG", "C.UTF-8"}}, false, kGlyphOnly},
      {"LC_ALL wins over LANG", console(true, true), with({{"LC_ALL", "C"}}), false, kColorOnly},
      {"empty LC_ALL is skipped", console(true, true), with({{"LC_ALL", ""}, {"LC_CTYPE", "de_DE.utf8"}}),
       false, kBoth},
      {"LC_CTYPE before LANG", console(true, true), with({{"LC_CTYPE", "POSIX"}}), false, kColorOnly},
      {"no locale at all", console(true, true), Env{{"TERM", "xterm"}}, false, kColorOnly},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DetectCapability(c.destination, lookupIn(c.env), c.noColor), c.want) << c.name;
  EXPECT_EQ(DetectCapability(console(true, true), nullptr, false), kNone)
      << "without a lookup nothing is known";
}

// A Windows console: its mode and output code page decide; TERM and the locale do not count.
TEST(Capability, WindowsConsole) {
  using Answer = std::optional<std::uint32_t>;
  auto windowsConsole = [](Answer mode, Answer codePage) {
    return Destination{.isCharDevice = [] { return true; },
                       .consoleMode = [=] { return mode; },
                       .outputCodePage = [=] { return codePage; }};
  };
  constexpr std::uint32_t kProcessed = 0x0001 | kVirtualTerminalProcessing;  // with ENABLE_PROCESSED_OUTPUT
  const Env none;
  const struct {
    const char* name;
    Destination destination;
    Env env;
    bool noColor;
    Capability want;
  } cases[] = {
      {"escape processing on, UTF-8", windowsConsole(kProcessed, kUTF8CodePage), none, false, kBoth},
      {"escape processing off, UTF-8", windowsConsole(0x0003, kUTF8CodePage), none, false, kGlyphOnly},
      {"escape processing on, code page 437", windowsConsole(kProcessed, 437), none, false, kColorOnly},
      {"mode query fails", windowsConsole(std::nullopt, kUTF8CodePage), none, false, kGlyphOnly},
      {"code page query fails", windowsConsole(kProcessed, std::nullopt), none, false, kColorOnly},
      {"TERM=dumb and a C locale do not count", windowsConsole(kProcessed, kUTF8CodePage),
       Env{{"TERM", "dumb"}, {"LC_ALL", "C"}}, false, kBoth},
      {"empty NO_COLOR keeps colour", windowsConsole(kProcessed, kUTF8CodePage), Env{{"NO_COLOR", ""}}, false,
       kBoth},
      {"NO_COLOR=1", windowsConsole(kProcessed, kUTF8CodePage), Env{{"NO_COLOR", "1"}}, false, kGlyphOnly},
      {"no-colour switch", windowsConsole(kProcessed, 437), none, true, kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DetectCapability(c.destination, lookupIn(c.env), c.noColor), c.want) << c.name;

  EXPECT_EQ(DetectCapability(windowsConsole(kProcessed, kUTF8CodePage), nullptr, false), kBoth)
      << "without a lookup colour is still wanted";
  Destination notCharacter = windowsConsole(kProcessed, kUTF8CodePage);
  notCharacter.isCharDevice = [] { return false; };
  EXPECT_EQ(DetectCapability(notCharacter, lookupIn(none), false), kNone) << "a file or a pipe";
  Destination noCodePage = windowsConsole(kProcessed, kUTF8CodePage);
  noCodePage.outputCodePage = nullptr;
  EXPECT_EQ(DetectCapability(noCodePage, lookupIn(none), false), kColorOnly) << "code page function missing";
}

}  // namespace
}  // namespace lv::terminal
