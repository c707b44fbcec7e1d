/*
 * Drives SettleDeferred with a curl row on Schannel deferring to system-store CurrentUser, and a
 * platform row with 61 anchors against the fake's 140. The different counts show which store a
 * settled count came from. The second argument says whether the leaf signed itself.
 */
#include <gtest/gtest.h>

#include "core/trust/fake_test.h"

namespace lv::trust {
namespace {

using fake::Store;

// trusts and failure go to fake::Store, which turns a bare false into an unknown-authority
// refusal.
report::TrustStore SchannelCurl(std::optional<bool> trusts, report::TrustFailure failure = {}) {
  auto s = Store("curl", "8.5", trusts, failure);
  s.backend = "schannel";
  s.defers_to = report::StoreRef{"system-store", "CurrentUser"};
  return s;
}

report::TrustStore Platform(std::optional<bool> trusts) {
  auto s = Store("system-store", "CurrentUser", trusts);
  s.trust_anchor_count = 61;
  return s;
}

TEST(Settle, ARowTakesTheVerdictOfTheStoreItJudgesBy) {
  // The refusing target gives curl false, the platform's unknown-authority failure and its 61
  // anchors.
  auto rows = SettleDeferred({{Platform(false), ""}, {SchannelCurl(std::nullopt), ""}}, false);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].store.trusts_presented_chain, false);
  EXPECT_EQ(rows[1].store.trust_failure, report::kFailureUnknownAuthority);
  EXPECT_EQ(
      rows[1].summary,
      "curl 8.5 does NOT trust the presented chain (61 anchors) - it judges by system-store CurrentUser, which refuses it");

  // A trusting target clears the fake's not_assessed text on the undecided curl row and adds the
  // Schannel revocation note.
  rows = SettleDeferred({{Platform(true), ""}, {SchannelCurl(std::nullopt), ""}}, false);
  EXPECT_EQ(rows[1].store.trusts_presented_chain, true);
  EXPECT_EQ(rows[1].store.not_assessed, "");
  EXPECT_EQ(
      rows[1].summary,
      "curl 8.5 trusts the presented chain (61 anchors) - it judges by system-store CurrentUser, and Schannel also checks revocation at the addresses the server's certificate names, which this run does not contact");

  // curl's own true gives way to an undecided target.
  rows = SettleDeferred({{Platform(std::nullopt), ""}, {SchannelCurl(true), ""}}, false);
  EXPECT_FALSE(rows[1].store.trusts_presented_chain);
  EXPECT_EQ(rows[1].store.not_assessed, "it judges by system-store CurrentUser, which could not be assessed");

  // With no target at all, the wording says the run has no answer from that store.
  rows = SettleDeferred({{SchannelCurl(std::nullopt), ""}}, false);
  EXPECT_EQ(rows[0].store.not_assessed,
            "it judges by system-store CurrentUser, and this run has no answer from that store");
}

TEST(Settle, ARefusalOfTheRuntimesOwnStandsUnlessTheLeafSignedItself) {
  auto own = SchannelCurl(false, report::kFailureNoRevocationInfo);
  // curl's own missing-revocation refusal outlives a trusting target, keeps that target's 61
  // anchors, and adds the best-effort note. Once the leaf signed itself, the refusal is dropped
  // and the target's true wins.
  auto rows = SettleDeferred({{Platform(true), ""}, {own, ""}}, false);
  EXPECT_EQ(rows[1].store.trusts_presented_chain, false);
  EXPECT_EQ(rows[1].store.trust_anchor_count, 61);
  EXPECT_EQ(
      rows[1].summary,
      "curl 8.5 does NOT accept the presented chain - the server's certificate names nowhere to check whether it was revoked, and this runtime refuses what it cannot check - curl connects with --ssl-revoke-best-effort, which tolerates a certificate that names nowhere to check");
  rows = SettleDeferred({{Platform(true), ""}, {own, ""}}, true);
  EXPECT_EQ(rows[1].store.trusts_presented_chain, true);

  // The runtime refused and its store has no verdict: the count is zero.
  rows = SettleDeferred({{Platform(std::nullopt), ""}, {SchannelCurl(false, report::kFailureExpired), ""}},
                        false);
  EXPECT_EQ(rows[1].store.trusts_presented_chain, false);
  EXPECT_EQ(rows[1].store.trust_anchor_count, 0);
}

TEST(Settle, OnlyARowThatDefersNowhereIsATarget) {
  auto chained = SchannelCurl(true);
  chained.runtime = "system-store";  // a deferring row with the target's name is not the target
  chained.instance = "CurrentUser";
  // The only row with the target's name defers itself, so the second row finds no target.
  auto rows = SettleDeferred({{chained, ""}, {SchannelCurl(std::nullopt), ""}}, false);
  EXPECT_EQ(rows[1].store.not_assessed,
            "it judges by system-store CurrentUser, and this run has no answer from that store");
}

}  // namespace
}  // namespace lv::trust
