#include <gtest/gtest.h>

#include "core/trust/fake_test.h"

namespace lv::trust {
namespace {

using fake::Store;

report::TrustStore schannelCurl(std::optional<bool> trusts, report::TrustFailure failure = {}) {
  auto s = Store("curl", "8.5", trusts, failure);
  s.Backend = "schannel";
  s.DefersTo = report::StoreRef{"system-store", "CurrentUser"};
  return s;
}

report::TrustStore platform(std::optional<bool> trusts) {
  auto s = Store("system-store", "CurrentUser", trusts);
  s.TrustAnchorCount = 61;
  return s;
}

TEST(Settle, ARowTakesTheVerdictOfTheStoreItJudgesBy) {
  auto rows = settleDeferred({{platform(false), ""}, {schannelCurl(std::nullopt), ""}}, false);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].store.TrustsPresentedChain, false);
  EXPECT_EQ(rows[1].store.TrustFailure, report::FailureUnknownAuthority);
  EXPECT_EQ(rows[1].summary,
            "curl 8.5 does NOT trust the presented chain (61 anchors) - it judges by system-store "
            "CurrentUser, which "
            "refuses it");

  rows = settleDeferred({{platform(true), ""}, {schannelCurl(std::nullopt), ""}}, false);
  EXPECT_EQ(rows[1].store.TrustsPresentedChain, true);
  EXPECT_EQ(rows[1].store.NotAssessed, "");
  EXPECT_EQ(rows[1].summary,
            "curl 8.5 trusts the presented chain (61 anchors) - it judges by system-store CurrentUser, and "
            "Schannel "
            "also checks revocation at the addresses the server's certificate names, which this run does not "
            "contact");

  rows = settleDeferred({{platform(std::nullopt), ""}, {schannelCurl(true), ""}}, false);
  EXPECT_FALSE(rows[1].store.TrustsPresentedChain);
  EXPECT_EQ(rows[1].store.NotAssessed, "it judges by system-store CurrentUser, which could not be assessed");

  rows = settleDeferred({{schannelCurl(std::nullopt), ""}}, false);
  EXPECT_EQ(rows[0].store.NotAssessed,
            "it judges by system-store CurrentUser, and this run has no answer from that store");
}

TEST(Settle, ARefusalOfTheRuntimesOwnStandsUnlessTheLeafSignedItself) {
  auto own = schannelCurl(false, report::FailureNoRevocationInfo);
  auto rows = settleDeferred({{platform(true), ""}, {own, ""}}, false);
  EXPECT_EQ(rows[1].store.TrustsPresentedChain, false);
  EXPECT_EQ(rows[1].store.TrustAnchorCount, 61);
  EXPECT_EQ(rows[1].summary,
            "curl 8.5 does NOT accept the presented chain - the server's certificate names nowhere to check "
            "whether "
            "it was revoked, and this runtime refuses what it cannot check - curl connects with "
            "--ssl-revoke-best-effort, which tolerates a certificate that names nowhere to check");
  rows = settleDeferred({{platform(true), ""}, {own, ""}}, true);
  EXPECT_EQ(rows[1].store.TrustsPresentedChain, true);

  // The runtime refused and its store has no verdict: the count is zero.
  rows = settleDeferred({{platform(std::nullopt), ""}, {schannelCurl(false, report::FailureExpired), ""}},
                        false);
  EXPECT_EQ(rows[1].store.TrustsPresentedChain, false);
  EXPECT_EQ(rows[1].store.TrustAnchorCount, 0);
}

TEST(Settle, OnlyARowThatDefersNowhereIsATarget) {
  auto chained = schannelCurl(true);
  chained.Runtime = "system-store";  // a deferring row with the target's name is not the target
  chained.Instance = "CurrentUser";
  auto rows = settleDeferred({{chained, ""}, {schannelCurl(std::nullopt), ""}}, false);
  EXPECT_EQ(rows[1].store.NotAssessed,
            "it judges by system-store CurrentUser, and this run has no answer from that store");
}

}  // namespace
}  // namespace lv::trust
