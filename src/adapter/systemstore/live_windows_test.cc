// The live stores and chain engines. What they hold depends on the machine, so these tests ask only
// what any machine answers: a private root is trusted nowhere, an expired leaf is out of time, a
// leaf Windows cannot read is refused by name.
#include <gtest/gtest.h>

#include "adapter/file/errors.h"
#include "adapter/probe/mint_test.h"
#include "adapter/systemstore/windows.h"

namespace lv::systemstore {
namespace {

using namespace probe::mint;

// The machine's Root store always exists and holds roots. This account's may not exist at all in a
// fresh profile (Wine's), and then it is reported as missing rather than as empty.
TEST(Live, TheRootStoresEnumerate) {
  auto machine = RootCertificates(kEngines[1].location);
  ASSERT_TRUE(machine) << machine.error().Text();
  EXPECT_GT(CountDistinct(*machine), 0);
  auto account = RootCertificates(kEngines[0].location);
  if (!account) {
    EXPECT_TRUE(Is(account.error(), file::kErrNotExist)) << account.error().Text();
  }
}

TEST(Live, APrivateRootIsTrustedByNeitherEngine) {
  Minted root = Make({"/CN=Private Live Root", {}, 2, 1, CAExtensions()});
  Minted leaf = Make({"/CN=leaf.test", {}, 2, 2, LeafExtensions()}, &root);
  auto now = std::chrono::system_clock::now();
  for (const auto& engine : kEngines) {
    auto built = BuildChain(engine.engine, {Der(leaf), Der(root)}, now);
    ASSERT_TRUE(built) << built.error().Text();
    EXPECT_NE(built->status & kMissingAnchorMask, 0u) << engine.instance;
    ASSERT_FALSE(built->elements.empty());
    EXPECT_EQ(built->elements.front().der, Der(leaf));
  }
  auto rows = WindowsProbe(LiveWindowsPorts([] { return std::chrono::system_clock::now(); }))(
      Context(), {Der(leaf), Der(root)});
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  for (const auto& row : *rows) {
    EXPECT_NE(row.trusts_presented_chain, true) << row.instance;
    if (!row.trusts_presented_chain.has_value()) {
      EXPECT_FALSE(row.not_assessed.empty()) << row.instance;
    }
  }
}

TEST(Live, AnExpiredLeafIsOutOfTime) {
  Minted root = Make({"/CN=Private Live Root", {}, 2, 1, CAExtensions()});
  Minted leaf = Make({"/CN=leaf.test", {}, 2, 2, LeafExtensions(), -30, -10}, &root);
  auto built = BuildChain(0, {Der(leaf), Der(root)}, std::chrono::system_clock::now());
  ASSERT_TRUE(built) << built.error().Text();
  EXPECT_NE(built->status & kNotTimeValid, 0u);
  report::TrustStore s;
  Judge(s, *built, ProgramList{}, std::chrono::system_clock::now());
  EXPECT_EQ(s.trust_failure, report::kFailureExpired);
}

TEST(Live, ALeafWindowsCannotRead) {
  auto built = BuildChain(0, {Bytes{0x30, 0x03, 0x02, 0x01, 0x00}}, std::chrono::system_clock::now());
  ASSERT_FALSE(built);
  EXPECT_TRUE(built.error().Text().starts_with("the presented leaf could not be read by Windows: "))
      << built.error().Text();
}

}  // namespace
}  // namespace lv::systemstore
