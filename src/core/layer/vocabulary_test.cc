/*
 * Checks that the table order matches Position, and that unknown IDs give -1 and empty text.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/layer/layer.h"

namespace lv::layer {
namespace {

TEST(Layer, Registry) {
  ASSERT_EQ(All().size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(All()[static_cast<std::size_t>(i)].Position(), i);
  EXPECT_EQ(kL1.Name(), "Name resolution");
  EXPECT_EQ(kL5.Name(), "Trust matrix");
  EXPECT_TRUE(kL0.Valid());
  // Only an exact upper-case "L1" matches its table row.
  ID lower("l1");  // case matters
  EXPECT_FALSE(lower.Valid());
  EXPECT_EQ(lower.Position(), -1);
  EXPECT_EQ(lower.Name(), "");
  EXPECT_EQ(lower.Summary(), "");
}

}  // namespace
}  // namespace lv::layer
