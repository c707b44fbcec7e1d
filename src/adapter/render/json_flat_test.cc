/*
 * Checks that the flat document form agrees with jsontext::Parse. For each sample, two trees are
 * compared with the parsed value: one rebuilt by Tree from ReadFlat on the text, and one rebuilt
 * from Flatten of the parsed value. Member lookup must return the last value of a repeated name. A
 * missing name, or a lookup on a non-object, must give kAbsent, which reads as a null with no text
 * and no children. Any input the parser rejects must also fail in ReadFlat, with the same error
 * text.
 */
#include "adapter/render/json_flat.h"

#include <gtest/gtest.h>

#include "core/jsontext/parse.h"

namespace lv::render {
namespace {

using jsontext::Kind;
using jsontext::Value;
using Index = FlatDocument::Index;

// The flat value at i made back into a tree, names and repeats included, to compare with what
// jsontext::Parse reads.
Value Tree(const FlatDocument& doc, Index i) {
  Value v{.kind = doc.KindAt(i), .text = std::string(doc.TextAt(i))};
  for (Index c : doc.Children(i)) {
    // Object children carry names, so they are rebuilt as members with NameAt. Array children
    // become items in order. Every child is pushed, so repeated names survive and can be compared.
    if (v.kind == Kind::kObject) {
      v.members.push_back({std::string(doc.NameAt(c)), Tree(doc, c)});
    } else {
      v.items.push_back(Tree(doc, c));
    }
  }
  return v;
}

TEST(FlatDocument, HoldsWhatParseReads) {
  const std::string docs[] = {
      "null",
      R"("a \"quoted\" text\n")",
      "[1, -0.5e3, 1e400, 123456789012345678901234567890, true, false, null]",
      R"({"a": {"b": [[], {}, [{"c": "d"}]]}, "": "", "e": []})",
      R"({"k": 1, "k": "two", "k": {"three": 3}})",
      R"({"\u00e9\u20ac": "\ud83d\ude00", "lone": "\udc00"})",
      R"([{"x": [1, [2, [3]]], "y": "z"}, "after"])",
  };
  for (const auto& doc : docs) {
    auto parsed = jsontext::Parse(doc);
    ASSERT_TRUE(parsed) << doc;
    auto flat = ReadFlat(doc);
    ASSERT_TRUE(flat) << doc;
    EXPECT_EQ(Tree(*flat, FlatDocument::kRoot), parsed->value) << doc;
    // Both ways into the flat form, reading the text and flattening an already parsed tree, are
    // held to the same tree.
    EXPECT_EQ(Tree(Flatten(parsed->value), FlatDocument::kRoot), parsed->value) << doc;
  }
}

TEST(FlatDocument, FindsTheLastOfARepeatedNameAndNothingElsewhere) {
  auto doc = ReadFlat(R"({"a": 1, "b": {"a": 5}, "a": [2], "c": null})");
  ASSERT_TRUE(doc);
  Index a = doc->Member(FlatDocument::kRoot, "a");
  EXPECT_EQ(doc->KindAt(a), Kind::kArray);
  EXPECT_EQ(doc->TextAt(doc->Children(a).at(0)), "2");
  EXPECT_EQ(doc->TextAt(doc->Member(doc->Member(FlatDocument::kRoot, "b"), "a")), "5");
  EXPECT_EQ(doc->KindAt(doc->Member(FlatDocument::kRoot, "c")), Kind::kNull);
  // Absent, or asked of what is not an object: a null with no text and nothing in it.
  for (Index absent : {doc->Member(FlatDocument::kRoot, "d"), doc->Member(a, "a"),
                       doc->Member(FlatDocument::kAbsent, "a")}) {
    // The lookup made on kAbsent itself also gives kAbsent, so a chain of Member calls through a
    // missing object stays absent.
    EXPECT_EQ(absent, FlatDocument::kAbsent);
    EXPECT_EQ(doc->KindAt(absent), Kind::kNull);
    EXPECT_EQ(doc->TextAt(absent), "");
    EXPECT_TRUE(doc->Children(absent).empty());
  }
}

TEST(FlatDocument, FailsWhereScanFails) {
  // The samples cover an empty text, an unclosed object, a trailing comma, two roots, a string
  // that is not UTF-8, and 100 nested arrays.
  const std::string docs[] = {"",      "{",        "[1,]",
                              "{} {}", "\"\xff\"", std::string(100, '[') + std::string(100, ']')};
  for (const auto& doc : docs) {
    auto flat = ReadFlat(doc);
    auto parsed = jsontext::Parse(doc);
    ASSERT_FALSE(flat) << doc;
    ASSERT_FALSE(parsed) << doc;
    EXPECT_EQ(flat.error().Text(), parsed.error().Text()) << doc;
  }
}

}  // namespace
}  // namespace lv::render
