#include "adapter/terminal/capability.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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

TEST(Capability, LiveDescriptors) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  auto env = lookupIn({{"TERM", "xterm"}, {"LANG", "C.UTF-8"}});
  EXPECT_EQ(DetectCapability(DescriptorDestination(pipeEnds[1]), env, false), kNone);
  EXPECT_EQ(DetectCapability(DescriptorDestination(null), env, false), kGlyphOnly);
  EXPECT_EQ(DetectCapability(DescriptorDestination(-1), env, false), kNone);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  close(null);
}

}  // namespace
}  // namespace lv::terminal
