/*
 * Checks that AddressText prints dotted quads, compresses only the longest IPv6 zero run of two or
 * more groups, and gives empty text for other sizes. It also checks that the Type helpers name,
 * validate and list only A and AAAA.
 */
#include "core/dnsmsg/address.h"
#include "core/dnsmsg/type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lv::dnsmsg {
namespace {

TEST(AddressText, DottedQuadAndCanonicalIPv6) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string want;
  } cases[] = {
      {{192, 0, 2, 1}, "192.0.2.1"},
      {{0, 0, 0, 0}, "0.0.0.0"},
      {{255, 255, 255, 255}, "255.255.255.255"},
      {std::vector<std::uint8_t>(16, 0), "::"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
      {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "1::"},
      {{0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xCD, 0x0E, 0xF0}, "fe80::abcd:ef0"},
      // A single zero group stays.
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, "2001:db8:0:1:1:1:1:1"},
      // The longest run wins; on a tie the first.
      {{0x20, 0x01, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, "2001:0:0:1::1"},
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, "2001:db8::1:0:0:1"},
      {{1, 2, 3}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressText(c.bytes), c.want);
}

TEST(Type, NamesAndCodes) {
  EXPECT_EQ(String(Type::kA), "A");
  EXPECT_EQ(String(Type::kAaaa), "AAAA");
  // Unknown types are expected to print as "TYPE" plus their number.
  EXPECT_EQ(String(static_cast<Type>(5)), "TYPE5");
  EXPECT_TRUE(Valid(Type::kA) && Valid(Type::kAaaa));
  EXPECT_FALSE(Valid(static_cast<Type>(5)) || Valid(static_cast<Type>(0)));
  // AllTypes is expected to list exactly A, then AAAA.
  ASSERT_EQ(AllTypes().size(), 2u);
  EXPECT_EQ(AllTypes()[0], Type::kA);
  EXPECT_EQ(AllTypes()[1], Type::kAaaa);
  EXPECT_EQ(ResponseCodeName(5), "REFUSED");
  // Unnamed response codes are expected to print as "RCODE" plus their number.
  EXPECT_EQ(ResponseCodeName(15), "RCODE15");
}

}  // namespace
}  // namespace lv::dnsmsg
