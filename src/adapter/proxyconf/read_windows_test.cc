#include <gtest/gtest.h>

#include "adapter/proxyconf/proxyconf.h"

namespace lv::proxyconf {
namespace {

// The live library: whatever this machine's settings say, both places come back in their order,
// and a place that answered names its call.
TEST(Read, TheLiveLibraryAnswersForBothPlaces) {
  auto lenses = Read(Context::Background(), nullptr);
  ASSERT_EQ(lenses.size(), 2u);
  EXPECT_EQ(lenses[0].Stack, "wininet");
  EXPECT_EQ(lenses[0].Source, "winhttp.dll!WinHttpGetIEProxyConfigForCurrentUser");
  EXPECT_EQ(lenses[1].Stack, "winhttp");
  EXPECT_EQ(lenses[1].Source, "winhttp.dll!WinHttpGetDefaultProxyConfiguration");
  for (const auto& lens : lenses) {
    EXPECT_FALSE(lens.Detail.starts_with("winhttp.dll could not be loaded")) << lens.Detail;
    EXPECT_TRUE(lens.Read || !lens.Detail.empty()) << lens.Stack;
  }
}

}  // namespace
}  // namespace lv::proxyconf
