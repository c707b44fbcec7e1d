/*
 * Checks OID against identifiers that decode and against content that must give nothing: empty
 * content, content cut off inside a value, and a value too wide for 64 bits.
 */
#include "adapter/probe/der.h"

#include <gtest/gtest.h>

namespace lv::probe::der {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DerOID, DottedFormOrNothing) {
  struct Case {
    const char* name;
    Bytes content;
    // Compared whole, so a wrong arc and an answer where none is wanted both fail.
    std::optional<std::string> want;
  };
  // clang-format off
  const std::vector<Case> cases{
      {"signed data", {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x07, 0x02}, "1.2.840.113549.1.7.2"},
      {"a first arc of two takes the rest of the first value", {0x88, 0x37, 0x03}, "2.999.3"},
      {"a single zero", {0x00}, "0.0"},
      {"no content", {}, std::nullopt},
      {"the last byte still continues", {0x2a, 0x86}, std::nullopt},
      {"a value past 64 bits", {0x2a, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, std::nullopt},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(OID(c.content), c.want) << c.name;
}

}  // namespace
}  // namespace lv::probe::der
