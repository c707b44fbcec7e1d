/*
 * Runs detection on real descriptors with TERM and a UTF-8 LANG set, so only the kind of
 * descriptor varies.
 */
#include "adapter/terminal/capability.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

namespace lv::terminal {
namespace {

LookupEnv LookupIn(std::map<std::string, std::string> env) {
  return [env = std::move(env)](std::string_view name) -> std::optional<std::string> {
    auto it = env.find(std::string(name));
    return it == env.end() ? std::nullopt : std::optional(it->second);
  };
}

constexpr Capability kNone{};
constexpr Capability kGlyphOnly{ColorMode::kNone, GlyphMode::kUnicode};

TEST(Capability, LiveDescriptors) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  auto env = LookupIn({{"TERM", "xterm"}, {"LANG", "C.UTF-8"}});
  // A pipe is no character device, so nothing is allowed.
  EXPECT_EQ(DetectCapability(DescriptorDestination(pipe_ends[1]), env, false), kNone);
  // /dev/null is a character device but no terminal, so it gets glyphs from the locale and no
  // colour.
  EXPECT_EQ(DetectCapability(DescriptorDestination(null), env, false), kGlyphOnly);
  // fstat fails on -1, which counts as no.
  EXPECT_EQ(DetectCapability(DescriptorDestination(-1), env, false), kNone);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  close(null);
}

}  // namespace
}  // namespace lv::terminal
