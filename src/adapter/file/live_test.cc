/*
 * Tests the guarded live opener on both platforms: a 32 MiB cap that admits a file of exactly that
 * size and refuses one byte more, and a missing path reported as not existing by both the opener
 * and ResolveLinks.
 */
#include "adapter/file/live.h"

#include <gtest/gtest.h>

#include "adapter/file/errors.h"
#include "adapter/file/tempdir_test.h"

namespace lv::file {
namespace {

using Live = TempDirTest;

TEST_F(Live, ThirtyTwoMebibyteCap) {
  constexpr std::int64_t kCap = 32 << 20;
  auto open = Open(kCap);
  auto exact = open(Put("exact", std::string(kCap, 'r')));
  ASSERT_TRUE(exact.has_value()) << exact.error().Text();
  EXPECT_EQ(ReadAll(*exact).value().size(), static_cast<std::size_t>(kCap));

  // The oversized file still opens; the cap shows only while reading, as TooLarge carrying the
  // limit.
  auto over = open(Put("over", std::string(kCap + 1, 'r')));
  ASSERT_TRUE(over.has_value());
  auto all = ReadAll(*over);
  ASSERT_FALSE(all.has_value());
  ASSERT_NE(As<TooLarge>(all.error()), nullptr);
  EXPECT_EQ(As<TooLarge>(all.error())->limit, kCap);
}

TEST_F(Live, MissingFile) {
  auto gone = Open(0)(dir_ + "/gone");
  ASSERT_FALSE(gone.has_value());
  EXPECT_TRUE(gone.error().Is(kErrNotExist)) << gone.error().Text();
  EXPECT_TRUE(ResolveLinks(dir_ + "/gone").error().Is(kErrNotExist));
}

}  // namespace
}  // namespace lv::file
