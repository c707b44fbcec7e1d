#include <gtest/gtest.h>

#include <thread>

#include "adapter/probe/verify.h"
#include "adapter/probe/verify_internal.h"
#include "adapter/probe/world_test.h"
#include "tool/certfacts/handle.h"

namespace lv::probe {
namespace {

using namespace mint;

// The probes' machine, whose certificates alone these tests read.
const fake::World& SharedPki() {
  static const fake::World w(fake::World::Chain::kThroughIntermediate);
  return w;
}

// The certificate with the tag of its signature changed, so it no longer parses while its
// to-be-signed part still does.
std::string Broken(const Minted& m) {
  auto der = Der(m);
  // outer header (4 bytes for these sizes), then the to-be-signed part and the algorithm
  std::size_t at = 4;
  for (int skip = 0; skip < 2; ++skip) {
    std::size_t len = der[at + 1], head = 2;
    if (len & 0x80) {
      std::size_t n = len & 0x7f;
      len = 0;
      for (std::size_t i = 0; i < n; ++i) len = (len << 8) | der[at + 2 + i];
      head += n;
    }
    at += head + len;
  }
  der[at] = 0x04;  // a bit string becomes an octet string
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio(b, "CERTIFICATE", "", der.data(), static_cast<long>(der.size()));
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(b);
  return out;
}

report::TrustStore Verified(const std::string& pem, const std::vector<Bytes>& chain,
                            report::Instant now = std::chrono::system_clock::now()) {
  report::TrustStore s;
  Verify(s, pem, chain, now);
  return s;
}

TEST(Verify, VerdictsAndTheirFailures) {
  const auto& p = SharedPki();
  auto trusted = Verified(Pem(p.other) + Pem(p.root), p.presented);
  EXPECT_EQ(trusted.trusts_presented_chain, true);
  EXPECT_EQ(trusted.trust_anchor_count, 2);
  auto partial = Verified(Pem(p.inter), {Der(p.leaf)});
  EXPECT_EQ(partial.trusts_presented_chain, true);  // any listed certificate is an anchor

  auto unknown = Verified(Pem(p.other), p.presented);
  EXPECT_EQ(unknown.trusts_presented_chain, false);
  EXPECT_EQ(unknown.trust_failure, report::kFailureUnknownAuthority);
  EXPECT_EQ(unknown.trust_anchor_count, 1);

  auto late = std::chrono::system_clock::now() + std::chrono::hours(24 * 400);
  EXPECT_EQ(Verified(Pem(p.root), p.presented, late).trust_failure, report::kFailureExpired);
  auto early = std::chrono::system_clock::now() - std::chrono::hours(24 * 5);
  EXPECT_EQ(Verified(Pem(p.root), p.presented, early).trust_failure, report::kFailureNotYetValid);

  EXPECT_EQ(Verified("no certificates here", p.presented).not_assessed,
            "the store holds no certificate this program could read");
  EXPECT_EQ(Verified(Pem(p.root), {}).not_assessed,
            "no chain was presented, so this store had nothing to judge");
  EXPECT_TRUE(Verified(Pem(p.root), {Bytes{0x30, 0x00}})
                  .not_assessed.starts_with("the presented leaf could not be parsed: "));
}

TEST(Verify, EachCertificateIsReadOnceAndSharedByEveryJudgement) {
  auto der = Der(SharedPki().root);
  auto first = CertificateOf(der);
  auto second = CertificateOf(der);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->get(), second->get());  // one reading, two handles
  auto other = CertificateOf(Der(SharedPki().other));
  ASSERT_TRUE(other);
  EXPECT_NE(other->get(), first->get());
  // A handle let go leaves the others (and later ones) whole.
  first->reset();
  second->reset();
  auto again = CertificateOf(der);
  ASSERT_TRUE(again);
  EXPECT_EQ(X509_cmp(again->get(), SharedPki().root.cert.get()), 0);

  // A certificate that does not read fails the same way every time, in the reader's own words.
  Bytes bad(der.begin(), der.end() - 1);
  auto direct = certfacts::ParseCertificate(bad);
  ASSERT_FALSE(direct);
  for (int i = 0; i < 2; ++i) {
    auto cached = CertificateOf(bad);
    ASSERT_FALSE(cached);
    EXPECT_EQ(cached.error().Text(), direct.error().Text());
  }

  // Probes judge side by side against the same anchors, and each comes to the same verdict.
  std::string pem = Pem(SharedPki().root) + Pem(SharedPki().other);
  auto alone = Verified(pem, SharedPki().presented);
  std::vector<report::TrustStore> rows(8);
  std::vector<std::thread> judges;
  for (auto& row : rows) judges.emplace_back([&] { row = Verified(pem, SharedPki().presented); });
  for (auto& j : judges) j.join();
  for (const auto& row : rows) {
    EXPECT_EQ(row.trusts_presented_chain, alone.trusts_presented_chain);
    EXPECT_EQ(row.trust_anchor_count, alone.trust_anchor_count);
    EXPECT_EQ(row.not_assessed, alone.not_assessed);
  }
  EXPECT_EQ(alone.trusts_presented_chain, true);
}

TEST(Verify, OnlySelfSignedCertificatesEndAChainWhenAsked) {
  const auto& p = SharedPki();
  report::TrustStore s;
  VerifySelfSignedAnchors(s, Pem(p.inter), {Der(p.leaf)}, std::chrono::system_clock::now());
  EXPECT_FALSE(s.trusts_presented_chain);
  EXPECT_EQ(
      s.not_assessed,
      "the store holds no self-signed certificate this program could read, and only one of those ends a chain for this runtime");
  report::TrustStore t;
  VerifySelfSignedAnchors(t, Pem(p.inter) + Pem(p.root), {Der(p.leaf)}, std::chrono::system_clock::now());
  EXPECT_EQ(t.trusts_presented_chain, true);  // the listed intermediate sits inside the chain
  EXPECT_EQ(t.trust_anchor_count, 1);

  // Named as its own issuer but signed by another key: no anchor, however often and however many
  // judges side by side ask about it.
  static const Minted kTwin = Make({"/CN=Verify Twin", {}, 2, 5, CAExtensions()});
  static const Minted kImpostor = Make({"/CN=Verify Twin", {}, 2, 6, CAExtensions()}, &kTwin);
  std::vector<report::TrustStore> rows(8);
  std::vector<std::thread> judges;
  for (auto& row : rows) {
    judges.emplace_back([&] {
      VerifySelfSignedAnchors(row, Pem(kImpostor) + Pem(p.root), p.presented,
                              std::chrono::system_clock::now());
    });
  }
  for (auto& j : judges) j.join();
  for (const auto& row : rows) {
    EXPECT_EQ(row.trust_anchor_count, 1);
    EXPECT_EQ(row.trusts_presented_chain, true);
  }
  report::TrustStore alone;
  VerifySelfSignedAnchors(alone, Pem(kImpostor), p.presented, std::chrono::system_clock::now());
  EXPECT_EQ(alone.trust_anchor_count, 0);
}

TEST(Verify, AnUnreadableCertificateThatCouldEndTheChainLeavesItOpen) {
  const auto& p = SharedPki();
  auto open = Verified(Broken(p.root) + Pem(p.other), p.presented);
  EXPECT_FALSE(open.trusts_presented_chain);
  EXPECT_TRUE(open.not_assessed.starts_with("the store holds 1 certificate(s) this program could not read"))
      << open.not_assessed;
  // One whose subject is not on the chain's path does not change the refusal.
  auto refused = Verified(Broken(p.other) + Pem(p.leaf), {Der(p.inter)});
  EXPECT_EQ(refused.trusts_presented_chain, false);
  EXPECT_EQ(refused.unreadable_count, 0);
  // And while the store trusts, the count is carried.
  EXPECT_EQ(Verified(Broken(p.other) + Pem(p.root), p.presented).unreadable_count, 1);
}

TEST(VerifyStrictly, JudgedOnlyWithPartialChainsAndTrustedFirst) {
  const auto& p = SharedPki();
  report::TrustStore s;
  VerifyStrictly(s, Pem(p.root), p.presented, std::chrono::system_clock::now(),
                 kFlagX509Strict | kFlagPartialChain);
  EXPECT_FALSE(s.trusts_presented_chain);
  EXPECT_TRUE(
      s.not_assessed.starts_with("this runtime checks OpenSSL's strict rules on a chain it builds without"));
  report::TrustStore plain;
  VerifyStrictly(plain, Pem(p.root), p.presented, std::chrono::system_clock::now(), kFlagTrustedFirst);
  EXPECT_EQ(plain.trusts_presented_chain, true);
}

}  // namespace
}  // namespace lv::probe
