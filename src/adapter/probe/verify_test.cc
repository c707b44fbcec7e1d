#include <gtest/gtest.h>

#include <thread>

#include "adapter/probe/mint_test.h"
#include "adapter/probe/verify.h"
#include "adapter/probe/verify_internal.h"
#include "tool/certfacts/handle.h"

namespace lv::probe {
namespace {

using namespace mint;

struct Pki {
  Minted root = Make({"/CN=Verify Root", {}, 2, 1, CAExtensions()});
  Minted other = Make({"/CN=Unrelated Root", {}, 2, 2, CAExtensions()});
  Minted inter = Make({"/CN=Verify Intermediate", {}, 2, 3, CAExtensions()}, &root);
  Minted leaf = Make({"/CN=leaf.test", {}, 2, 4, LeafExtensions()}, &inter);
  std::vector<Bytes> chain{Der(leaf), Der(inter)};
};

const Pki& pki() {
  static Pki p;
  return p;
}

// The certificate with the tag of its signature changed, so it no longer parses while its
// to-be-signed part still does.
std::string broken(const Minted& m) {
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

report::TrustStore verified(const std::string& pem, const std::vector<Bytes>& chain,
                            report::Instant now = std::chrono::system_clock::now()) {
  report::TrustStore s;
  Verify(s, pem, chain, now);
  return s;
}

TEST(Verify, VerdictsAndTheirFailures) {
  const auto& p = pki();
  auto trusted = verified(Pem(p.other) + Pem(p.root), p.chain);
  EXPECT_EQ(trusted.TrustsPresentedChain, true);
  EXPECT_EQ(trusted.TrustAnchorCount, 2);
  auto partial = verified(Pem(p.inter), {Der(p.leaf)});
  EXPECT_EQ(partial.TrustsPresentedChain, true);  // any listed certificate is an anchor

  auto unknown = verified(Pem(p.other), p.chain);
  EXPECT_EQ(unknown.TrustsPresentedChain, false);
  EXPECT_EQ(unknown.TrustFailure, report::FailureUnknownAuthority);
  EXPECT_EQ(unknown.TrustAnchorCount, 1);

  auto late = std::chrono::system_clock::now() + std::chrono::hours(24 * 400);
  EXPECT_EQ(verified(Pem(p.root), p.chain, late).TrustFailure, report::FailureExpired);
  auto early = std::chrono::system_clock::now() - std::chrono::hours(24 * 5);
  EXPECT_EQ(verified(Pem(p.root), p.chain, early).TrustFailure, report::FailureNotYetValid);

  EXPECT_EQ(verified("no certificates here", p.chain).NotAssessed,
            "the store holds no certificate this program could read");
  EXPECT_EQ(verified(Pem(p.root), {}).NotAssessed,
            "no chain was presented, so this store had nothing to judge");
  EXPECT_TRUE(verified(Pem(p.root), {Bytes{0x30, 0x00}})
                  .NotAssessed.starts_with("the presented leaf could not be parsed: "));
}

TEST(Verify, EachCertificateIsReadOnceAndSharedByEveryJudgement) {
  auto der = Der(pki().root);
  auto first = certificateOf(der);
  auto second = certificateOf(der);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->get(), second->get());  // one reading, two handles
  auto other = certificateOf(Der(pki().other));
  ASSERT_TRUE(other);
  EXPECT_NE(other->get(), first->get());
  // A handle let go leaves the others (and later ones) whole.
  first->reset();
  second->reset();
  auto again = certificateOf(der);
  ASSERT_TRUE(again);
  EXPECT_EQ(X509_cmp(again->get(), pki().root.cert.get()), 0);

  // A certificate that does not read fails the same way every time, in the reader's own words.
  Bytes bad(der.begin(), der.end() - 1);
  auto direct = certfacts::ParseCertificate(bad);
  ASSERT_FALSE(direct);
  for (int i = 0; i < 2; ++i) {
    auto cached = certificateOf(bad);
    ASSERT_FALSE(cached);
    EXPECT_EQ(cached.error().Text(), direct.error().Text());
  }

  // Probes judge side by side against the same anchors, and each comes to the same verdict.
  std::string pem = Pem(pki().root) + Pem(pki().other);
  auto alone = verified(pem, pki().chain);
  std::vector<report::TrustStore> rows(8);
  std::vector<std::thread> judges;
  for (auto& row : rows) judges.emplace_back([&] { row = verified(pem, pki().chain); });
  for (auto& j : judges) j.join();
  for (const auto& row : rows) {
    EXPECT_EQ(row.TrustsPresentedChain, alone.TrustsPresentedChain);
    EXPECT_EQ(row.TrustAnchorCount, alone.TrustAnchorCount);
    EXPECT_EQ(row.NotAssessed, alone.NotAssessed);
  }
  EXPECT_EQ(alone.TrustsPresentedChain, true);
}

TEST(Verify, OnlySelfSignedCertificatesEndAChainWhenAsked) {
  const auto& p = pki();
  report::TrustStore s;
  VerifySelfSignedAnchors(s, Pem(p.inter), {Der(p.leaf)}, std::chrono::system_clock::now());
  EXPECT_FALSE(s.TrustsPresentedChain);
  EXPECT_EQ(s.NotAssessed,
            "the store holds no self-signed certificate this program could read, and only one of those ends "
            "a chain for this runtime");
  report::TrustStore t;
  VerifySelfSignedAnchors(t, Pem(p.inter) + Pem(p.root), {Der(p.leaf)}, std::chrono::system_clock::now());
  EXPECT_EQ(t.TrustsPresentedChain, true);  // the listed intermediate sits inside the chain
  EXPECT_EQ(t.TrustAnchorCount, 1);

  // Named as its own issuer but signed by another key: no anchor, however often and however many
  // judges side by side ask about it.
  static const Minted twin = Make({"/CN=Verify Twin", {}, 2, 5, CAExtensions()});
  static const Minted impostor = Make({"/CN=Verify Twin", {}, 2, 6, CAExtensions()}, &twin);
  std::vector<report::TrustStore> rows(8);
  std::vector<std::thread> judges;
  for (auto& row : rows) {
    judges.emplace_back([&] {
      VerifySelfSignedAnchors(row, Pem(impostor) + Pem(p.root), p.chain, std::chrono::system_clock::now());
    });
  }
  for (auto& j : judges) j.join();
  for (const auto& row : rows) {
    EXPECT_EQ(row.TrustAnchorCount, 1);
    EXPECT_EQ(row.TrustsPresentedChain, true);
  }
  report::TrustStore alone;
  VerifySelfSignedAnchors(alone, Pem(impostor), p.chain, std::chrono::system_clock::now());
  EXPECT_EQ(alone.TrustAnchorCount, 0);
}

TEST(Verify, AnUnreadableCertificateThatCouldEndTheChainLeavesItOpen) {
  const auto& p = pki();
  auto open = verified(broken(p.root) + Pem(p.other), p.chain);
  EXPECT_FALSE(open.TrustsPresentedChain);
  EXPECT_TRUE(open.NotAssessed.starts_with("the store holds 1 certificate(s) this program could not read"))
      << open.NotAssessed;
  // One whose subject is not on the chain's path does not change the refusal.
  auto refused = verified(broken(p.other) + Pem(p.leaf), {Der(p.inter)});
  EXPECT_EQ(refused.TrustsPresentedChain, false);
  EXPECT_EQ(refused.UnreadableCount, 0);
  // And while the store trusts, the count is carried.
  EXPECT_EQ(verified(broken(p.other) + Pem(p.root), p.chain).UnreadableCount, 1);
}

TEST(VerifyStrictly, JudgedOnlyWithPartialChainsAndTrustedFirst) {
  const auto& p = pki();
  report::TrustStore s;
  VerifyStrictly(s, Pem(p.root), p.chain, std::chrono::system_clock::now(),
                 flagX509Strict | flagPartialChain);
  EXPECT_FALSE(s.TrustsPresentedChain);
  EXPECT_TRUE(
      s.NotAssessed.starts_with("this runtime checks OpenSSL's strict rules on a chain it builds without"));
  report::TrustStore plain;
  VerifyStrictly(plain, Pem(p.root), p.chain, std::chrono::system_clock::now(), flagTrustedFirst);
  EXPECT_EQ(plain.TrustsPresentedChain, true);
}

}  // namespace
}  // namespace lv::probe
