/*
 * Tests the string escaping and the two layouts of Writer.
 */
#include "core/jsonwrite/writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/jsonwrite/escape.h"

namespace lv::jsonwrite {
namespace {

struct EscapeCase {
  const char* name;
  std::string in;
  bool html;
  std::string want;
};

TEST(AppendString, EscapesOnlyWhatItMust) {
  const EscapeCase cases[] = {
      {"plain", "abc xyz", false, R"("abc xyz")"},
      {"quote and backslash", R"(a"b\c)", false, R"("a\"b\\c")"},
      {"short escapes", "\n\r\t", false, R"("\n\r\t")"},
      {"other controls in hex", std::string("\0\x01\b\f\x1f", 5), false,
       R"("\u0000\u0001\u0008\u000c\u001f")"},
      {"delete", "\x7f", false, R"("\u007f")"},
      {"markup kept", "<a>&", false, R"("<a>&")"},
      {"markup escaped", "<a>&", true, R"("\u003ca\u003e\u0026")"},
      {"line and paragraph separators", "x\u2028y\u2029z", false, R"("x\u2028y\u2029z")"},
      {"other non-ASCII kept", "é€😀\u2027\u202a", false, "\"é€😀\u2027\u202a\""},
      {"invalid byte",
       "a\xff"
       "b",
       false, R"("a\ufffdb")"},
      {"truncated sequence", "\xe2\x80", false, R"("\ufffd\ufffd")"},
      {"overlong", "\xc0\xaf", false, R"("\ufffd\ufffd")"},
      {"surrogate", "\xed\xa0\x80", false, R"("\ufffd\ufffd\ufffd")"},
      {"past the last code point", "\xf4\x90\x80\x80", false, R"("\ufffd\ufffd\ufffd\ufffd")"},
  };
  // The "prefix" start checks that AppendString adds to out and does not replace it.
  for (const auto& c : cases) {
    std::string out = "prefix";
    AppendString(out, c.in, c.html);
    EXPECT_EQ(out, "prefix" + c.want) << c.name;
  }
}

// One write sequence with the output expected in each layout, so both forms come from the same
// calls.
struct LayoutCase {
  const char* name;
  std::function<void(Writer&)> write;
  std::string compact;
  std::string indented;
};

// Empty containers stay closed on their line in both forms. Only the indented form adds line
// breaks and a space after each colon.
TEST(Writer, LaysOutBothForms) {
  const LayoutCase cases[] = {
      {"empty containers",
       [](Writer& w) {
         w.BeginArray();
         w.BeginObject();
         w.EndObject();
         w.BeginArray();
         w.EndArray();
         w.EndArray();
       },
       "[{},[]]", "[\n  {},\n  []\n]"},
      {"nested members",
       [](Writer& w) {
         w.BeginObject();
         w.Key("a");
         w.Int(-12);
         w.Key("b");
         w.BeginArray();
         w.Bool(true);
         w.Null();
         // The largest uint64 must print in full through Uint.
         w.Uint(18446744073709551615u);
         w.EndArray();
         w.Key("c");
         w.BeginObject();
         w.Key("d");
         w.String("e");
         w.EndObject();
         w.EndObject();
       },
       R"({"a":-12,"b":[true,null,18446744073709551615],"c":{"d":"e"}})",
       "{\n  \"a\": -12,\n  \"b\": [\n    true,\n    null,\n    18446744073709551615\n  ],\n"
       "  \"c\": {\n    \"d\": \"e\"\n  }\n}"},
      {"scalar root", [](Writer& w) { w.Literal("1.50e3"); }, "1.50e3", "1.50e3"},
  };
  for (const auto& c : cases) {
    // Each case runs twice, once compact and once indented, on a fresh buffer.
    for (bool indent : {false, true}) {
      std::string out;
      Writer w(out, Style{.indent = indent});
      c.write(w);
      EXPECT_EQ(out, indent ? c.indented : c.compact) << c.name << (indent ? " indented" : " compact");
    }
  }
}

// Keys go through the same html escaping as values, and the newline in a key still uses its short
// form.
TEST(Writer, EscapesKeysLikeStrings) {
  std::string out;
  Writer w(out, Style{.html = true});
  w.BeginObject();
  w.Key("<k>\n");
  w.String("&");
  w.EndObject();
  EXPECT_EQ(out, R"({"\u003ck\u003e\n":"\u0026"})");
}

}  // namespace
}  // namespace lv::jsonwrite
