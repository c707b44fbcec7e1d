// The lenient reading is held to RapidJSON's own document reader, which it stands in for: the same
// texts accepted, the same values, the same sentences for the texts refused.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "core/jsontext/parse.h"

namespace lv::jsontext {
namespace {

// Whether v reads as d: kinds, texts, members and items, and numbers typed alike.
bool Same(const Value& v, const rapidjson::Value& d) {
  // Walks both trees in step and returns false at the first kind, size, name or value that
  // differs.
  switch (v.kind) {
    case Kind::kNull:
      return d.IsNull();
    case Kind::kBoolean:
      return d.IsBool() && (v.text == "true") == d.GetBool();
    case Kind::kNumber:
      // Int64() and Uint64() must hold a value exactly when RapidJSON typed the number as that
      // width. 9223372036854775808 fits only unsigned in both; 1.0 and 1e3 fit neither.
      if (!d.IsNumber() || v.Int64().has_value() != d.IsInt64() || v.Uint64().has_value() != d.IsUint64())
        return false;
      if (d.IsInt64() && *v.Int64() != d.GetInt64()) return false;
      // A number fitting neither width passes on its type alone; its double value is not compared.
      return !d.IsUint64() || *v.Uint64() == d.GetUint64();
    case Kind::kString:
      return d.IsString() && v.text == std::string_view(d.GetString(), d.GetStringLength());
    case Kind::kArray:
      if (!d.IsArray() || v.items.size() != d.Size()) return false;
      for (rapidjson::SizeType i = 0; i < d.Size(); ++i) {
        if (!Same(v.items[i], d[i])) return false;
      }
      return true;
    case Kind::kObject: {
      // Members are compared in order, names included, so repeated names such as "a" in the first
      // case must stay where they were sent. Equal counts keep it from passing MemberEnd.
      if (!d.IsObject() || v.members.size() != d.MemberCount()) return false;
      auto it = d.MemberBegin();
      for (const auto& m : v.members) {
        if (m.name != std::string_view(it->name.GetString(), it->name.GetStringLength())) return false;
        if (!Same(m.value, (it++)->value)) return false;
      }
      return true;
    }
  }
  return false;
}

// The texts mix accepted and refused ones. A refused text must give RapidJSON's own English
// sentence exactly, with no byte position, since ParseLenient reports only the reader's code.
TEST(ParseLenient, ReadsAndRefusesAsRapidJSONsDocumentDoes) {
  const std::string cases[] = {
      R"({"a":1,"A":-0,"a":[true,false,null],"s":"x\u00e9\ud83d\ude00"})",
      R"([0,-1,4294967296,-2147483649,9223372036854775807,9223372036854775808,-9223372036854775808])",
      R"([18446744073709551615,18446744073709551616,-9223372036854775809,1.0,1e3,-0.0,0.5e-9999])",
      "\"\xff raw bytes\"",
      R"("\udc00 a lone low surrogate")",
      R"("a\u0000b")",
      " \t{\"k\" : {}}\r\n",
      std::string(200, '[') + std::string(200, ']'),
      "",
      "  ",
      "[1,",
      "[1,]",
      "{'a':1}",
      "1 2",
      "{} x",
      std::string("[1]\0", 4),
      "1e400",
      "[123456789012345678901234567890e300]",
      R"("\ud800 a lone high surrogate")",
      R"("\x")",
      "tru",
      "01",
      "1.",
      "1e",
      "{\"a\" 1}",
      "{\"a\":1,}",
      "\"no end",
  };
  for (const auto& in : cases) {
    rapidjson::Document doc;
    // The length is passed so both readers see the same bytes, including the NUL inside "[1]\0".
    doc.Parse(in.data(), in.size());
    auto parsed = ParseLenient(in);
    if (doc.HasParseError()) {
      ASSERT_FALSE(parsed.has_value()) << in;
      EXPECT_EQ(parsed.error().Text(), rapidjson::GetParseError_En(doc.GetParseError())) << in;
    } else {
      ASSERT_TRUE(parsed.has_value()) << in << ": " << parsed.error().Text();
      EXPECT_TRUE(Same(*parsed, doc)) << in;
    }
  }
}

// Int64 and Uint64 read the literal text itself, so a number is whole only when written without a
// fraction or exponent.
TEST(Value, TypesNumbersAsWholeNumbersOfEachWidth) {
  const struct {
    std::string literal;
    std::optional<std::int64_t> int64;
    std::optional<std::uint64_t> uint64;
  } cases[] = {
      {"0", 0, 0},
      {"-0", 0, 0},
      {"-7", -7, std::nullopt},
      {"9223372036854775807", INT64_MAX, INT64_MAX},
      {"9223372036854775808", std::nullopt, 9223372036854775808u},
      {"-9223372036854775808", INT64_MIN, std::nullopt},
      {"18446744073709551616", std::nullopt, std::nullopt},
      {"1.0", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Built directly rather than parsed, so only the kind and the literal text matter.
    Value v{.kind = Kind::kNumber, .text = c.literal};
    EXPECT_EQ(v.Int64(), c.int64) << c.literal;
    EXPECT_EQ(v.Uint64(), c.uint64) << c.literal;
  }
  // The kind is checked as well as the text: a string "1" is no number.
  Value text{.kind = Kind::kString, .text = "1"};
  EXPECT_EQ(text.Int64(), std::nullopt);
  EXPECT_EQ(text.Uint64(), std::nullopt);
}

}  // namespace
}  // namespace lv::jsontext
