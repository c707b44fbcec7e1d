/*
 * Tests the matcher for TLS inspection products, the distinguished-name splitter, and AuthorityOf,
 * which turns the presented leaf and the assessed store rows into a finding on who signed the leaf
 * and how many stores hold an anchor for it. Rows come from fake::Store through RowsOf, so a bare
 * refusal reads as unknown authority.
 */
#include <gtest/gtest.h>

#include "core/trust/fake_test.h"

namespace lv::trust {
namespace {

using fake::Leaf;
using fake::Store;

// Only the CN value counts. It is compared without case, and spaces around the equals sign are
// ignored. A letter or digit right after the product's name breaks the match, while a hyphen, a
// space or the value's end does not.
TEST(Inspection, NamesProductsByAWholeWordInTheirAttribute) {
  struct Case {
    std::string issuer;
    std::string product;  // empty: no match
  };
  std::vector<Case> cases{
      {"CN=mitmproxy,O=mitmproxy", "mitmproxy"},
      {"CN=mitmproxy-ca 2024", "mitmproxy"},  // a hyphen is a word edge
      {"cn = MITMPROXY", "mitmproxy"},
      {"CN=mitmproxy2", ""},
      {"CN=mitmproxyx", ""},
      {"O=mitmproxy,CN=Corp Root", ""},  // the organisation alone does not count
      {"CN=Cisco Umbrella Primary SubCA,O=Cisco", "Cisco Umbrella"},
      {"CN=Acme\\, mitmproxy", "mitmproxy"},  // an escaped comma stays inside the value
      {"CN=", ""},
  };
  for (const auto& c : cases) {
    const auto* p = MatchInspection(c.issuer);
    EXPECT_EQ(p ? p->product : "", c.product) << c.issuer;
  }
}

TEST(Inspection, DistinguishedNamesSplitAtUnescapedCommas) {
  // Traced: the escaped comma stays in a,b, and the doubled backslash becomes one. Spaces around
  // keys and values are trimmed. junk (no equals sign), =v (no key) and T= (no value) are dropped.
  auto parts = SplitDistinguishedName("CN=a\\,b , O = x\\\\y,junk,=v,T=,OU=z");
  std::vector<std::pair<std::string, std::string>> want{{"CN", "a,b"}, {"O", "x\\y"}, {"OU", "z"}};
  EXPECT_EQ(parts, want);
}

// Wraps each store in a Row with an empty summary.
std::vector<Row> RowsOf(std::vector<report::TrustStore> stores) {
  std::vector<Row> rows;
  for (auto& s : stores) rows.push_back(Row{std::move(s), ""});
  return rows;
}

TEST(Authority, HeldByAndSummary) {
  // Both stores refuse, so the summary says none of 2. The issuer's CN names a listed product,
  // which adds the interception clause and records CN as the matched attribute.
  auto leaf = std::optional(Leaf("CN=mitmproxy"));
  auto f = AuthorityOf(leaf, RowsOf({Store("node", "v20", false), Store("java", "17", false)}));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->signing_authority->held_by, report::kHeldByNoStores);
  EXPECT_EQ(
      f->summary,
      "CN=mitmproxy signed this certificate, and none of the 2 store(s) assessed here holds an anchor for it - and that issuer names mitmproxy, a TLS inspection product, so this connection is being intercepted and re-signed between here and the server");
  EXPECT_EQ(f->signing_authority->inspection->matched_attribute, "CN");
  EXPECT_TRUE(f->signing_authority->caveat.starts_with("this name comes from a list"));

  auto self = Leaf("CN=Example Root");
  self.self_signed = true;
  // A self-signed leaf is worded as signing itself, and one trusting store out of one gives all
  // stores. An issuer naming no product leaves inspection empty.
  auto all = AuthorityOf(self, RowsOf({Store("node", "v20", true)}));
  EXPECT_EQ(
      all->summary,
      "CN=Example Root signed this certificate itself, and all 1 store(s) assessed here hold an anchor for it");
  EXPECT_EQ(all->signing_authority->held_by, report::kHeldByAllStores);
  EXPECT_FALSE(all->signing_authority->inspection);
}

TEST(Authority, OnlyUnknownAuthorityRefusalsCountAndDeferringRowsCountAsTheirStore) {
  auto leaf = std::optional(Leaf("CN=Example Root"));
  // An expiry refusal is in neither list: with nothing else, no finding.
  EXPECT_FALSE(AuthorityOf(leaf, RowsOf({Store("git", "2.43", false, report::kFailureExpired)})));
  // Without a leaf there is no finding, even when a store trusts.
  EXPECT_FALSE(AuthorityOf(std::nullopt, RowsOf({Store("git", "2.43", true)})));

  auto curl = Store("curl", "8.5", false);
  curl.defers_to = report::StoreRef{"system-store", "debian"};
  auto platform = fake::InFile(Store("system-store", "debian", false), "/etc/ssl/certs/ca-certificates.crt");
  auto python = Store("python", "3.11", true);
  python.store_form = report::kFormSystem;
  auto user = Store("system-store", "CurrentUser", true);
  user.store_form = report::kFormSystem;
  // The curl row defers to system-store debian and is not listed under its own name. Only the
  // refusing file store and python 3.11 appear, and the mixed verdicts give some stores.
  auto f = AuthorityOf(leaf, RowsOf({platform, curl, python, user}));
  ASSERT_TRUE(f);
  EXPECT_EQ(*f->signing_authority->refusing_stores, (std::vector<std::string>{"system-store debian"}));
  EXPECT_EQ(*f->signing_authority->trusting_stores, (std::vector<std::string>{"python 3.11"}));
  EXPECT_EQ(f->signing_authority->held_by, report::kHeldBySomeStores);
}

}  // namespace
}  // namespace lv::trust
