#include <gtest/gtest.h>

#include "adapter/proxyconf/proxyconf.h"

namespace lv::proxyconf {
namespace {

// The live library: whatever this machine's settings say, both places come back in their order,
// and a place that answered names its call.
TEST(Read, TheLiveLibraryAnswersForBothPlaces) {
  auto lenses = Read(Context(), nullptr);
  ASSERT_EQ(lenses.size(), 2u);
  EXPECT_EQ(lenses[0].stack, "wininet");
  EXPECT_EQ(lenses[0].source, "winhttp.dll!WinHttpGetIEProxyConfigForCurrentUser");
  EXPECT_EQ(lenses[1].stack, "winhttp");
  EXPECT_EQ(lenses[1].source, "winhttp.dll!WinHttpGetDefaultProxyConfiguration");
  for (const auto& lens : lenses) {
    EXPECT_FALSE(lens.detail.starts_with("winhttp.dll could not be loaded")) << lens.detail;
    EXPECT_TRUE(lens.read || !lens.detail.empty()) << lens.stack;
  }
}

}  // namespace
}  // namespace lv::proxyconf
