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

const Chain& chain() {
  static Chain c;
  return c;
}

report::TrustStore judged(std::uint32_t status, std::vector<Element> elements, const ProgramList& list,
                          report::Instant now = std::chrono::system_clock::now()) {
  report::TrustStore s;
  Judge(s, Built{status, std::move(elements)}, list, now);
  return s;
}

ProgramList freshList() {
  ProgramList l;
  l.subjects = {"00"};
  l.synced = std::chrono::system_clock::now() - std::chrono::hours(24);
  return l;
}

TEST(Judge, StatusWords) {
  const auto& c = chain();
  std::vector<Element> full{{Der(c.leaf), 0}, {Der(c.inter), 0}, {Der(c.root), 0}};
  EXPECT_EQ(judged(0, full, freshList()).TrustsPresentedChain, true);
  auto late = std::chrono::system_clock::now() + std::chrono::hours(24 * 400);
  auto expired = judged(kNotTimeValid, {{Der(c.leaf), kNotTimeValid}}, freshList(), late);
  EXPECT_EQ(expired.TrustFailure, report::FailureExpired);
  auto early = std::chrono::system_clock::now() - std::chrono::hours(24 * 5);
  EXPECT_EQ(judged(kNotTimeValid, {{Der(c.leaf), kNotTimeValid}}, freshList(), early).TrustFailure,
            report::FailureNotYetValid);
  EXPECT_EQ(judged(8 | kUntrustedRoot, full, freshList()).TrustFailure, report::FailureOther);
  EXPECT_EQ(
      judged(2 | kUntrustedRoot, full, freshList()).NotAssessed,
      "Windows reported a chain status this program does not classify (0x00000022), so what this store makes "
      "of the chain is undetermined");
  EXPECT_EQ(judged(kPartialChain, {}, freshList()).NotAssessed,
            "Windows returned no chain to inspect, so what this store makes of it is undetermined");
}

TEST(Judge, AMissingRootIsUnknownOnlyWhenTheListRulesOutAFetch) {
  const auto& c = chain();
  std::vector<Element> sent{{Der(c.leaf), 0}, {Der(c.inter), 0}, {Der(c.root), kUntrustedRoot}};
  auto unknown = judged(kUntrustedRoot, sent, freshList());
  EXPECT_EQ(unknown.TrustsPresentedChain, false);
  EXPECT_EQ(unknown.TrustFailure, report::FailureUnknownAuthority);

  auto listed = freshList();
  listed.subjects.insert(certfacts::FingerprintSHA1(Der(c.root)));
  EXPECT_TRUE(judged(kUntrustedRoot, sent, listed).NotAssessed.starts_with("the root the server sent is on"));

  // The root not sent: the intermediate names where to fetch its issuer.
  std::vector<Element> partial{{Der(c.leaf), 0}, {Der(c.inter), kPartialChain}};
  EXPECT_TRUE(judged(kPartialChain, partial, freshList())
                  .NotAssessed.starts_with("the server did not send the issuer"));
  auto byName = freshList();
  const unsigned char* raw = nullptr;
  size_t len = 0;
  X509_NAME_get0_der(X509_get_issuer_name(c.inter.cert.get()), &raw, &len);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLen = 0;
  EVP_Digest(raw, len, md, &mdLen, EVP_md5(), nullptr);
  byName.names.insert(probe::der::Hex({md, mdLen}));
  EXPECT_TRUE(
      judged(kPartialChain, partial, byName).NotAssessed.starts_with("the issuer this chain needs is on"));

  auto stale = freshList();
  stale.synced = std::chrono::system_clock::now() - std::chrono::hours(24 * 45);
  auto old = judged(kUntrustedRoot, sent, stale);
  EXPECT_FALSE(old.TrustsPresentedChain);
  EXPECT_TRUE(
      old.NotAssessed.starts_with("this store holds no root for this chain, but this machine's copy of "
                                  "Microsoft's root program list was last brought up to date on "));
  EXPECT_TRUE(old.NotAssessed.ends_with(
      ", too long ago to rule out a root added since, so whether Windows would fetch one is undetermined"));
  auto undated = freshList();
  undated.synced = {};
  EXPECT_EQ(
      judged(kUntrustedRoot, sent, undated).NotAssessed,
      "this store holds no root for this chain, but this machine records no date for its copy of Microsoft's "
      "root program list, so whether Windows would fetch one is undetermined");
}

}  // namespace
}  // namespace lv::systemstore
