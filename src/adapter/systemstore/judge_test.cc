/*
 * Tests Judge directly on hand-built build results, without the probe or any Windows call. A leaf,
 * an intermediate and a root are minted once, and the intermediate carries a caIssuers address so
 * the fetch case has something to find. Judged wraps a status word and elements in a Built and
 * returns the row. FreshList gives a readable list synced a day ago, which each test then adds to
 * or ages.
 */
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include "adapter/probe/der.h"
#include "adapter/probe/mint_test.h"
#include "adapter/systemstore/windows.h"
#include "tool/certfacts/digest.h"

namespace lv::systemstore {
namespace {

using namespace probe::mint;

struct Chain {
  Minted root = Make({"/CN=Judge Root", {}, 2, 1, CAExtensions()});
  Minted inter = Make({"/CN=Judge Intermediate",
                       {},
                       2,
                       2,
                       [] {
                         auto e = CAExtensions();
                         e.emplace_back(NID_info_access, "caIssuers;URI:http://ca.example/root.crt");
                         return e;
                       }()},
                      &root);
  Minted leaf = Make({"/CN=leaf.test", {}, 2, 3, LeafExtensions()}, &inter);
};

const Chain& SharedChain() {
  // Minted once on first use and shared, since every test reads the same three certificates.
  static Chain c;
  return c;
}

report::TrustStore Judged(std::uint32_t status, std::vector<Element> elements, const ProgramList& list,
                          report::Instant now = std::chrono::system_clock::now()) {
  report::TrustStore s;
  Judge(s, Built{status, std::move(elements)}, list, now);
  return s;
}

ProgramList FreshList() {
  ProgramList l;
  l.subjects = {"00"};
  l.synced = std::chrono::system_clock::now() - std::chrono::hours(24);
  return l;
}

TEST(Judge, StatusWords) {
  const auto& c = SharedChain();
  std::vector<Element> full{{Der(c.leaf), 0}, {Der(c.inter), 0}, {Der(c.root), 0}};
  EXPECT_EQ(Judged(0, full, FreshList()).trusts_presented_chain, true);
  // Judging 400 days ahead puts now after the leaf's notBefore, which TimeFailure reports as
  // expired.
  auto late = std::chrono::system_clock::now() + std::chrono::hours(24 * 400);
  auto expired = Judged(kNotTimeValid, {{Der(c.leaf), kNotTimeValid}}, FreshList(), late);
  EXPECT_EQ(expired.trust_failure, report::kFailureExpired);
  // Five days back puts now before the leaf's notBefore, so the same element reads as not yet
  // valid.
  auto early = std::chrono::system_clock::now() - std::chrono::hours(24 * 5);
  EXPECT_EQ(Judged(kNotTimeValid, {{Der(c.leaf), kNotTimeValid}}, FreshList(), early).trust_failure,
            report::kFailureNotYetValid);
  // With kUntrustedRoot, the value 8 leads to the generic refusal, while 2 is left unclassified,
  // as the printed word 0x00000022 shows.
  EXPECT_EQ(Judged(8 | kUntrustedRoot, full, FreshList()).trust_failure, report::kFailureOther);
  EXPECT_EQ(
      Judged(2 | kUntrustedRoot, full, FreshList()).not_assessed,
      "Windows reported a chain status this program does not classify (0x00000022), so what this store makes of the chain is undetermined");
  // A partial-chain status with no elements stops at the empty-chain check before any certificate
  // is parsed.
  EXPECT_EQ(Judged(kPartialChain, {}, FreshList()).not_assessed,
            "Windows returned no chain to inspect, so what this store makes of it is undetermined");
}

TEST(Judge, AMissingRootIsUnknownOnlyWhenTheListRulesOutAFetch) {
  const auto& c = SharedChain();
  // Only the root is flagged, and FreshList's lone subject does not match it, so a fresh list
  // gives a refusal as unknown authority.
  std::vector<Element> sent{{Der(c.leaf), 0}, {Der(c.inter), 0}, {Der(c.root), kUntrustedRoot}};
  auto unknown = Judged(kUntrustedRoot, sent, FreshList());
  EXPECT_EQ(unknown.trusts_presented_chain, false);
  EXPECT_EQ(unknown.trust_failure, report::kFailureUnknownAuthority);

  auto listed = FreshList();
  // Adding the root's SHA-1 fingerprint to the subjects turns the same chain into an open row.
  listed.subjects.insert(certfacts::FingerprintSHA1(Der(c.root)));
  EXPECT_TRUE(
      Judged(kUntrustedRoot, sent, listed).not_assessed.starts_with("the root the server sent is on"));

  // The root not sent: the intermediate names where to fetch its issuer.
  std::vector<Element> partial{{Der(c.leaf), 0}, {Der(c.inter), kPartialChain}};
  EXPECT_TRUE(Judged(kPartialChain, partial, FreshList())
                  .not_assessed.starts_with("the server did not send the issuer"));
  // No key identifiers are listed, so this match can only come from the MD5 of the intermediate's
  // issuer name, computed the way NamesIssuerOf does.
  auto by_name = FreshList();
  const unsigned char* raw = nullptr;
  size_t len = 0;
  X509_NAME_get0_der(X509_get_issuer_name(c.inter.cert.get()), &raw, &len);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  EVP_Digest(raw, len, md, &md_len, EVP_md5(), nullptr);
  by_name.names.insert(probe::der::Hex({md, md_len}));
  EXPECT_TRUE(
      Judged(kPartialChain, partial, by_name).not_assessed.starts_with("the issuer this chain needs is on"));

  auto stale = FreshList();
  // A sync 45 days back is stale, so the same chain that was refused above is left open.
  stale.synced = std::chrono::system_clock::now() - std::chrono::hours(24 * 45);
  auto old = Judged(kUntrustedRoot, sent, stale);
  EXPECT_FALSE(old.trusts_presented_chain);
  EXPECT_TRUE(old.not_assessed.starts_with(
      "this store holds no root for this chain, but this machine's copy of Microsoft's root program list was last brought up to date on "));
  EXPECT_TRUE(old.not_assessed.ends_with(
      ", too long ago to rule out a root added since, so whether Windows would fetch one is undetermined"));
  auto undated = FreshList();
  // The default Instant is how an undated list is represented.
  undated.synced = {};
  EXPECT_EQ(
      Judged(kUntrustedRoot, sent, undated).not_assessed,
      "this store holds no root for this chain, but this machine records no date for its copy of Microsoft's root program list, so whether Windows would fetch one is undetermined");
}

}  // namespace
}  // namespace lv::systemstore
