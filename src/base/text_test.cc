#include "base/text.h"

#include <gtest/gtest.h>

namespace lv::text {
namespace {

TEST(Quote, EscapesTheWayMessagesQuote) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"tab\there\nline\r", R"("tab\there\nline\r")"},
      {"\a\b\f\v", R"("\a\b\f\v")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"\x7f", R"("\x7f")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},            // printable letters stay
      {"bad\xff", R"("bad\xff")"},                   // not UTF-8
      {"\xe2\x80\xae", R"("\u202e")"},               // right-to-left override
      {"\xc2\xa0", R"("\u00a0")"},                   // no-break space is not printable
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},       // language tag
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},         // an encoded surrogate is not UTF-8
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji is a symbol
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

TEST(UTF8, ValidityAndCounting) {
  EXPECT_TRUE(ValidUTF8("h\xc3\xa9llo"));
  EXPECT_FALSE(ValidUTF8("h\xc3"));
  EXPECT_FALSE(ValidUTF8("\xc0\xaf"));  // overlong
  EXPECT_EQ(CodePoints("h\xc3\xa9llo"), 5u);
  EXPECT_EQ(CodePoints("a\xff\xfe"), 3u);  // each bad byte counts once
  EXPECT_EQ(CodePoints(""), 0u);
}

TEST(ASCII, FoldAndTrim) {
  EXPECT_EQ(ToLowerASCII("HeLLo-\xc3\x89"), "hello-\xc3\x89");
  EXPECT_EQ(ToLower("B\xc3\x9c"
                    "CHER.DE\xff"),
            "b\xc3\xbc"
            "cher.de\xff");  // Ü becomes ü, a bad byte stays
  EXPECT_TRUE(EqualFoldASCII("Proxy-Authorization", "proxy-authorization"));
  EXPECT_FALSE(EqualFoldASCII("a", "ab"));
  EXPECT_EQ(TrimSpace("  x y \n"), "x y");
}

}  // namespace
}  // namespace lv::text
