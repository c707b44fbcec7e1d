#include "core/idna/punycode.h"

#include <gtest/gtest.h>

namespace lv::idna {
namespace {

// Sample strings published with the algorithm; the last keeps upper-case basic code points.
TEST(EncodePunycode, PublishedSamples) {
  struct Case {
    std::u32string in;
    std::string want;
  } cases[] = {
      {U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A"
       U"\u061F",
       "egbpdaj6bu4bxfgehfvwxn"},
      {U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
      {U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
      {U"b\u00FCcher", "bcher-kva"},
      {U"abc", "abc-"},
      {U"", ""},
  };
  for (const auto& c : cases) {
    auto got = EncodePunycode(c.in);
    ASSERT_TRUE(got.has_value()) << c.want;
    EXPECT_EQ(*got, c.want);
  }
}

}  // namespace
}  // namespace lv::idna
