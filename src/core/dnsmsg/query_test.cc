/*
 * Checks the exact bytes Query lays out, that Query refuses unknown types, and that ID needs a
 * full 12-byte header. It also checks that Query and EncodableName accept and refuse the same
 * names with the same text at the label and name size limits.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/dnsmsg/dnsmsg.h"

namespace lv::dnsmsg {
namespace {

TEST(Query, LaysOutHeaderQuestionAndKeepsCase) {
  auto got = Query(0x1234, "Ab.c.", Type::kAaaa);
  ASSERT_TRUE(got.has_value()) << got.error().Text();
  const Bytes want{0x12, 0x34, 0x01, 0x00, 0,   1, 0, 0, 0, 0, 0, 0,  // id, RD, one question
                   2,    'A',  'b',  1,    'c', 0,                    // name as given
                   0,    28,   0,    1};                              // AAAA, IN
  EXPECT_EQ(*got, want);
  EXPECT_EQ(ID(*got), 0x1234);
}

TEST(Query, RefusesTypesItCannotReadBack) {
  auto got = Query(1, "example.org", static_cast<Type>(5));
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Text(),
            "TYPE5 is not a record type this program knows how to read back, so it will not ask for it");
}

TEST(ID, NeedsAWholeHeader) {
  const Bytes eleven(11, 0xAB), twelve(12, 0xAB);
  EXPECT_EQ(ID(eleven), std::nullopt);
  EXPECT_EQ(ID(twelve), 0xABAB);
}

// Joins count labels of size bytes, each with its own letter: Labels(2, 3) gives "aaa.bbb".
std::string Labels(int count, int size) {
  std::string name;
  for (int i = 0; i < count; ++i) name += (i ? "." : "") + std::string(size, 'a' + i);
  return name;
}

TEST(EncodableName, LimitsOfLabelsAndNames) {
  // Three 63-byte labels and one of 61 encode to 255 bytes, terminator included.
  const std::string max = Labels(3, 63) + "." + std::string(61, 'z');
  // One more byte makes the encoding 256 bytes.
  const std::string over = max + "z";
  struct Case {
    std::string name, err;
    // The query size is 12 header bytes, plus the encoded name, plus 4. For example, a 63-byte
    // label with "org" encodes to 1+63+1+3+1 = 69.
    std::size_t size;  // of the query, when it encodes
  } cases[] = {
      {"example.org", "", 12 + 13 + 4},
      {"example.org.", "", 12 + 13 + 4},
      {"", "an empty name cannot be asked about", 0},
      {".", "an empty name cannot be asked about", 0},
      {"a..b", R"("a..b" has an empty label, so it is not a name a resolver would accept)", 0},
      {".a", R"(".a" has an empty label, so it is not a name a resolver would accept)", 0},
      {"a.b..", R"("a.b.." has an empty label, so it is not a name a resolver would accept)", 0},
      {std::string(63, 'x') + ".org", "", 12 + 69 + 4},
      {std::string(64, 'x') + ".org",
       "\"" + std::string(64, 'x') + ".org\" has a label of 64 bytes and 63 is the most a name may carry", 0},
      {max, "", 12 + 255 + 4},
      {over, "\"" + over + "\" encodes to 256 bytes and 255 is the most a name may carry", 0},
  };
  // Query and EncodableName must agree both on whether a name is accepted and on the error text.
  for (const auto& c : cases) {
    auto query = Query(7, c.name, Type::kA);
    auto check = EncodableName(c.name);
    if (c.err.empty()) {
      ASSERT_TRUE(query.has_value()) << c.name << ": " << query.error().Text();
      EXPECT_EQ(query->size(), c.size) << c.name;
      EXPECT_TRUE(check.has_value()) << c.name;
      continue;
    }
    ASSERT_FALSE(query.has_value()) << c.name;
    ASSERT_FALSE(check.has_value()) << c.name;
    EXPECT_EQ(query.error().Text(), c.err);
    EXPECT_EQ(check.error().Text(), c.err);
  }
}

TEST(EncodableName, TrailingDotEncodesLikeNone) {
  // The trailing dot is dropped before encoding, so both queries must be byte-for-byte equal.
  EXPECT_EQ(Query(9, "www.example.org.", Type::kA).value(), Query(9, "www.example.org", Type::kA).value());
}

}  // namespace
}  // namespace lv::dnsmsg
