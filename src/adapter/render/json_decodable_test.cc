/*
 * Checks that valid text and control bytes pass unchanged, that stray, truncated or rejected bytes
 * are each spelled as \x and hex while valid neighbours stay, and that literal \xff text is kept.
 */
#include "adapter/render/json_decodable.h"

#include <gtest/gtest.h>

namespace lv::render {
namespace {

TEST(Decodable, SpellsOutOnlyBytesThatAreNotUTF8) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"plain é 😀", "plain é 😀"}, {std::string("\0\x1b[31m\x7f", 7), std::string("\0\x1b[31m\x7f", 7)},
      {"\xff", "\\xff"},          {"a\xc3(b", "a\\xc3(b"},
      {"\xe2\x82", "\\xe2\\x82"}, {"\xed\xa0\x80 \xe2\x82\xac", "\\xed\\xa0\\x80 \xe2\x82\xac"},
      {"\\xff", "\\xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decodable(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace lv::render
