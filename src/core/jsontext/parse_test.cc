/*
 * Tests for the strict reader. Each accepted text must come back unchanged from Compact, and
 * repeated names must be reported with the JSON Pointer of their object. Each refused text must
 * give one sentence, both as the lv::Error text and as the Error detail's Message, naming the
 * problem and a byte position.
 */
#include "core/jsontext/parse.h"

#include <gtest/gtest.h>

namespace lv::jsontext {
namespace {

// For depth 3 this gives "[[[]]]", which is three arrays nested inside each other.
std::string Nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(Parse, KeepsMembersNumbersAndOrderAsWritten) {
  // Each text is already compact, so Compact can only equal it if members, repeated names, number
  // literals and their order all survive a parse.
  const std::string cases[] = {
      R"({"b":1.0,"a":-0,"b":1e400,"n":12345678901234567890123})",
      R"([true,false,null,"x",[],{}])",
      R"("just a string")",
      R"(0.10E-2)",
      // Beyond the range of a double, yet valid JSON; the text is kept.
      R"([1e400,-2E+999,123456789012345678901234567890,"1e400",0.5e-9999])",
      R"(["\"1e400\\",1e999,"\\"])",
  };
  for (const auto& in : cases) {
    auto parsed = Parse(in);
    ASSERT_TRUE(parsed.has_value()) << in << ": " << parsed.error().Text();
    EXPECT_EQ(parsed->value.Compact(), in);
  }
}

// The leading space and the trailing "\r\n" are white space, so they must be accepted.
TEST(Parse, ReadsKindsAndDecodesStrings) {
  auto parsed = Parse(" {\"s\":\"a\\n\\u00e9\\ud83d\\ude00\\udc00\", \"k\" : [1, true, null]} \r\n");
  ASSERT_TRUE(parsed.has_value()) << parsed.error().Text();
  const Value& v = parsed->value;
  ASSERT_EQ(v.kind, Kind::kObject);
  ASSERT_NE(v.Find("s"), nullptr);
  // A lone surrogate escape cannot be UTF-8; it reads as the replacement character.
  EXPECT_EQ(v.Find("s")->text, "a\né😀\uFFFD");
  const Value* k = v.Find("k");
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(k->items.size(), 3u);
  EXPECT_EQ(k->items[0].kind, Kind::kNumber);
  EXPECT_EQ(k->items[1].kind, Kind::kBoolean);
  EXPECT_EQ(k->items[1].text, "true");
  EXPECT_EQ(k->items[2].kind, Kind::kNull);
  EXPECT_EQ(v.Find("missing"), nullptr);
}

TEST(Parse, ReportsEveryRepeatedNameWithItsObjectPointer) {
  auto parsed = Parse(R"({"a":1,"a":2,"a":3,"x":[0,{"k":1,"k":2}],"a/b~":{"z":0,"z":1},"q":{"a":0}})");
  ASSERT_TRUE(parsed.has_value()) << parsed.error().Text();
  // The top-level object has an empty path. "a/b~" becomes "/a~1b~0" under JSON Pointer escaping.
  // "q" holds its own "a", which does not count as a repeat.
  const std::vector<Duplicate> want = {{"", "a"}, {"", "a"}, {"/x/1", "k"}, {"/a~1b~0", "z"}};
  EXPECT_EQ(parsed->duplicates, want);
  // Repeated members stay in the value, in order.
  EXPECT_EQ(parsed->value.members.size(), 6u);
}

// The position counts the offending byte from one, or the whole length when the text ends early.
// For "1 2", the '2' is the third byte, so the message gives byte 3.
TEST(Parse, RefusesWithProblemAndPosition) {
  const struct {
    std::string in;
    std::string message;
  } cases[] = {
      {"\xff", "is not valid UTF-8 at byte 1"},
      {"[\"ok\", \"\xc3\x28\"]", "is not valid UTF-8 at byte 9"},
      {"\"\xed\xa0\x80\"", "is not valid UTF-8 at byte 2"},
      {"", "ends before its JSON value does at byte 0"},
      {"  \n", "ends before its JSON value does at byte 3"},
      {"[1,", "ends before its JSON value does at byte 3"},
      {"{\"a\":", "ends before its JSON value does at byte 5"},
      {"\"ab", "ends before its JSON value does at byte 3"},
      {"\"\\u12", "ends before its JSON value does at byte 5"},
      {"tru", "ends before its JSON value does at byte 3"},
      {"[1,]", "is not valid JSON at byte 4"},
      {"[1e400,01]", "is not valid JSON at byte 9"},
      {"[1e999, 1e", "ends before its JSON value does at byte 10"},
      {"{'a':1}", "is not valid JSON at byte 2"},
      {std::string("\"a\0b\"", 5), "is not valid JSON at byte 3"},
      {"1 2", "goes on after its JSON value at byte 3"},
      {"{} \n x", "goes on after its JSON value at byte 6"},
      {std::string("[1]\0", 4), "goes on after its JSON value at byte 4"},
      {Nested(65), "nests deeper than 64 levels at byte 65"},
      {"{\"a\":" + Nested(64) + "}", "nests deeper than 64 levels at byte 69"},
  };
  // The position and the problem must match in both the error's text and the detail found through
  // As<Error>.
  for (const auto& c : cases) {
    auto parsed = Parse(c.in);
    ASSERT_FALSE(parsed.has_value()) << c.in;
    EXPECT_EQ(parsed.error().Text(), c.message) << c.in;
    const Error* detail = As<Error>(parsed.error());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Message(), c.message);
  }
}

// Exactly kMaxDepth levels of arrays still parse. The 65-level case above is refused at the 65th
// '['.
TEST(Parse, AcceptsTheDeepestAllowedNesting) {
  auto parsed = Parse(Nested(kMaxDepth));
  ASSERT_TRUE(parsed.has_value()) << parsed.error().Text();
  EXPECT_EQ(parsed->value.Compact(), Nested(kMaxDepth));
}

}  // namespace
}  // namespace lv::jsontext
