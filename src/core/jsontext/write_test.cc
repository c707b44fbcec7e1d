/*
 * Checks that Indent gives the promised layout, and that strings written by either layout read
 * back to an equal Value.
 */
#include <gtest/gtest.h>

#include "core/jsontext/parse.h"
#include "core/jsontext/value.h"

namespace lv::jsontext {
namespace {

// The repeated "c" keeps both lines. Empty containers stay on one line as {} and [].
TEST(Indent, PutsEachMemberOnItsOwnLine) {
  auto parsed = Parse(R"({"a":[1,{}],"b":{"c":null,"c":"<&>"},"d":[]})");
  ASSERT_TRUE(parsed.has_value()) << parsed.error().Text();
  EXPECT_EQ(parsed->value.Indent(),
            "{\n"
            "  \"a\": [\n"
            "    1,\n"
            "    {}\n"
            "  ],\n"
            "  \"b\": {\n"
            "    \"c\": null,\n"
            "    \"c\": \"<&>\"\n"
            "  },\n"
            "  \"d\": []\n"
            "}");
}

// Whatever a string holds, writing it and reading it back gives the same text.
TEST(Compact, StringsSurviveARoundTrip) {
  // Covers control bytes, characters escaped by name, markup, the JavaScript line separators,
  // multi-byte text and the empty string.
  const std::string texts[] = {
      std::string("\0\x01\x1f\x7f", 4),
      "\"\\/",
      "\b\f\n\r\t",
      "<script>&amp;</script>",
      "\u2028\u2029",
      "é€😀\uFFFD",
      "",
  };
  for (const auto& t : texts) {
    // The same text is used as the key and as the value, so the escaping of keys is tested too.
    Value v{.kind = Kind::kObject};
    v.members.push_back(Member{t, Value{.kind = Kind::kString, .text = t}});
    // Both layouts must parse back to the same Value.
    for (const auto& written : {v.Compact(), v.Indent()}) {
      auto back = Parse(written);
      ASSERT_TRUE(back.has_value()) << written << ": " << back.error().Text();
      EXPECT_EQ(back->value, v) << written;
    }
  }
}

}  // namespace
}  // namespace lv::jsontext
