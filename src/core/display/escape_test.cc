/*
 * Checks the escaping of shown text case by case: plain and accented text is kept, controls and
 * invisible format characters are escaped, and invalid UTF-8 is escaped byte by byte. Also checks
 * the widths of escaped text.
 */
#include "core/display/escape.h"

#include <gtest/gtest.h>

namespace lv::display {
namespace {

TEST(Escape, Visible) {
  const struct {
    const char* name;
    std::string in, want;
  } cases[] = {
      {"plain text is kept", "CN=Corp Root", "CN=Corp Root"},
      {"tab and line feed", "a\tb\nc", "a\\u0009b\\u000ac"},
      {"invalid byte",
       "a\xff"
       "b",
       "a\\xffb"},
      {"right-to-left override", "evil\u202Etxt.exe", "evil\\u202etxt.exe"},
      {"embedding and isolates", "\u202Ax\u2066y\u2069", "\\u202ax\\u2066y\\u2069"},
      {"zero-width space, joiners and marks", "a\u200Bb\u200Cc\u200Dd\u200Ee\u200Ff",
       "a\\u200bb\\u200cc\\u200dd\\u200ee\\u200ff"},
      {"byte-order mark", "\uFEFFx", "\\ufeffx"},
      {"the neighbours of those ranges are kept", "\u200A\u2010\u2029\u202F\u2065\u206A\uFEFE",
       "\u200A\u2010\u2029\u202F\u2065\u206A\uFEFE"},
      {"DEL and C1 control", "\x7f\u0085", "\\u007f\\u0085"},
      {"encoded U+FFFD and accents are kept", "\uFFFD caf\u00e9 \u2714 \u00a0",
       "\uFFFD caf\u00e9 \u2714 \u00a0"},
      {"truncated sequence is byte by byte", "x\xe2\x82", "x\\xe2\\x82"},
      {"encoded surrogate is not UTF-8", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"overlong encoding is not UTF-8", "\xc0\xaf", "\\xc0\\xaf"},
      {"nul byte", std::string("a\0b", 3), "a\\u0000b"},
      {"escape after a clean multi-byte prefix", "\u00e9\u00e9\x1b[31m", "\u00e9\u00e9\\u001b[31m"},
  };
  // Visible copies a clean prefix before escaping, while AppendVisible escapes from the start.
  // Running both on every case keeps the two paths in agreement, including where an escape follows
  // a clean multi-byte prefix.
  for (const auto& c : cases) {
    EXPECT_EQ(Visible(c.in), c.want) << c.name;
    std::string appended = "> ";
    AppendVisible(appended, c.in);
    EXPECT_EQ(appended, "> " + c.want) << c.name;
  }
}

// An escape counts its own characters: a tab becomes six, so "a\tb" is 8 wide, and the
// four-character \xff is 4 wide while the raw byte counts as 1.
TEST(Escape, WidthCountsCodePointsOfTheEscapedText) {
  const struct {
    std::string in;
    std::ptrdiff_t width;
  } cases[] = {
      {"", 0}, {"\u2718 caf\u00e9", 6}, {Visible("a\tb"), 8}, {Visible("\xff"), 4}, {"\xff", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Width(c.in), c.width) << c.in;
}

}  // namespace
}  // namespace lv::display
