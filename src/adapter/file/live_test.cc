#include "adapter/file/live.h"

#include <gtest/gtest.h>

#include "adapter/file/errors.h"
#include "adapter/file/tempdir_test.h"

namespace lv::file {
namespace {

using Live = TempDirTest;

TEST_F(Live, ThirtyTwoMebibyteCap) {
  constexpr std::int64_t cap = 32 << 20;
  auto open = Open(cap);
  auto exact = open(put("exact", std::string(cap, 'r')));
  ASSERT_TRUE(exact.has_value()) << exact.error().Text();
  EXPECT_EQ(ReadAll(*exact).value().size(), static_cast<std::size_t>(cap));

  auto over = open(put("over", std::string(cap + 1, 'r')));
  ASSERT_TRUE(over.has_value());
  auto all = ReadAll(*over);
  ASSERT_FALSE(all.has_value());
  ASSERT_NE(As<TooLarge>(all.error()), nullptr);
  EXPECT_EQ(As<TooLarge>(all.error())->limit, cap);
}

TEST_F(Live, MissingFile) {
  auto gone = Open(0)(dir_ + "/gone");
  ASSERT_FALSE(gone.has_value());
  EXPECT_TRUE(gone.error().Is(ErrNotExist)) << gone.error().Text();
  EXPECT_TRUE(ResolveLinks(dir_ + "/gone").error().Is(ErrNotExist));
}

}  // namespace
}  // namespace lv::file
