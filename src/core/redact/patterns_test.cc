#include "core/redact/patterns.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

namespace lv::redact {
namespace {

std::string Bracket(std::string_view re, std::string_view s, std::size_t from, std::size_t to) {
  re2::RE2 pattern{std::string(re)};
  std::string out;
  ReplaceIn(pattern, s, from, to, out, [](Groups g, std::string& o) { o += "<" + std::string(g[0]) + ">"; });
  return out;
}

TEST(ReplaceIn, SeesTheTextAroundItsRange) {
  struct Case {
    std::string_view re, s;
    std::size_t from, to;
    std::string_view want;
  };
  const Case cases[] = {
      // Starting inside a word must not make \b or ^ true there.
      {R"(\bfoo)", "xfoo foo", 1, 8, "foo <foo>"},
      {R"(^foo)", "foofoo", 3, 6, "foo"},
      {R"(\bfoo\b)", "foo foo", 0, 7, "<foo> <foo>"},
      // Matches do not run past the end of the range.
      {R"(a+)", "aaaa", 0, 2, "<aa>"},
      {R"(x*)", "ab", 0, 2, "<>a<>b<>"},
      {R"(z)", "", 0, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Bracket(c.re, c.s, c.from, c.to), c.want) << c.re << " on " << c.s;
}

TEST(Patterns, HostInURLGroups) {
  struct Case {
    std::string_view s, prefix, host;
  };
  const Case cases[] = {
      {"see https://example.org/x", "https://", "example.org"},
      {"https://u:p@[::1]:8443/", "https://u:p@", "[::1]:8443"},
      {"\"https://\"example.org", "https://\"", "example.org"},
      {"https://example.org?q", "https://", "example.org"},
  };
  for (const auto& c : cases) {
    std::string prefix, host;
    ASSERT_TRUE(re2::RE2::PartialMatch(c.s, HostInURLPattern(), &prefix, &host)) << c.s;
    EXPECT_EQ(prefix, c.prefix) << c.s;
    EXPECT_EQ(host, c.host) << c.s;
  }
  EXPECT_FALSE(re2::RE2::PartialMatch("https:///path", HostInURLPattern()));
}

}  // namespace
}  // namespace lv::redact
