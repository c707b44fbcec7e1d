#include <gtest/gtest.h>

#include "core/trust/fake_test.h"

namespace lv::trust {
namespace {

using fake::Leaf;
using fake::Store;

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
    const auto* p = matchInspection(c.issuer);
    EXPECT_EQ(p ? p->Product : "", c.product) << c.issuer;
  }
}

TEST(Inspection, DistinguishedNamesSplitAtUnescapedCommas) {
  auto parts = splitDistinguishedName("CN=a\\,b , O = x\\\\y,junk,=v,T=,OU=z");
  std::vector<std::pair<std::string, std::string>> want{{"CN", "a,b"}, {"O", "x\\y"}, {"OU", "z"}};
  EXPECT_EQ(parts, want);
}

std::vector<Row> rowsOf(std::vector<report::TrustStore> stores) {
  std::vector<Row> rows;
  for (auto& s : stores) rows.push_back(Row{std::move(s), ""});
  return rows;
}

TEST(Authority, HeldByAndSummary) {
  auto leaf = std::optional(Leaf("CN=mitmproxy"));
  auto f = authorityOf(leaf, rowsOf({Store("node", "v20", false), Store("java", "17", false)}));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->SigningAuthority->HeldBy, report::HeldByNoStores);
  EXPECT_EQ(f->Summary,
            "CN=mitmproxy signed this certificate, and none of the 2 store(s) assessed here holds an anchor "
            "for it - "
            "and that issuer names mitmproxy, a TLS inspection product, so this connection is being "
            "intercepted and "
            "re-signed between here and the server");
  EXPECT_EQ(f->SigningAuthority->Inspection->MatchedAttribute, "CN");
  EXPECT_TRUE(f->SigningAuthority->Caveat.starts_with("this name comes from a list"));

  auto self = Leaf("CN=Example Root");
  self.SelfSigned = true;
  auto all = authorityOf(self, rowsOf({Store("node", "v20", true)}));
  EXPECT_EQ(all->Summary,
            "CN=Example Root signed this certificate itself, and all 1 store(s) assessed here hold an anchor "
            "for it");
  EXPECT_EQ(all->SigningAuthority->HeldBy, report::HeldByAllStores);
  EXPECT_FALSE(all->SigningAuthority->Inspection);
}

TEST(Authority, OnlyUnknownAuthorityRefusalsCountAndDeferringRowsCountAsTheirStore) {
  auto leaf = std::optional(Leaf("CN=Example Root"));
  // An expiry refusal is in neither list: with nothing else, no finding.
  EXPECT_FALSE(authorityOf(leaf, rowsOf({Store("git", "2.43", false, report::FailureExpired)})));
  EXPECT_FALSE(authorityOf(std::nullopt, rowsOf({Store("git", "2.43", true)})));

  auto curl = Store("curl", "8.5", false);
  curl.DefersTo = report::StoreRef{"system-store", "debian"};
  auto platform = fake::InFile(Store("system-store", "debian", false), "/etc/ssl/certs/ca-certificates.crt");
  auto python = Store("python", "3.11", true);
  python.StoreForm = report::FormSystem;
  auto user = Store("system-store", "CurrentUser", true);
  user.StoreForm = report::FormSystem;
  auto f = authorityOf(leaf, rowsOf({platform, curl, python, user}));
  ASSERT_TRUE(f);
  EXPECT_EQ(*f->SigningAuthority->RefusingStores, (std::vector<std::string>{"system-store debian"}));
  EXPECT_EQ(*f->SigningAuthority->TrustingStores, (std::vector<std::string>{"python 3.11"}));
  EXPECT_EQ(f->SigningAuthority->HeldBy, report::HeldBySomeStores);
}

}  // namespace
}  // namespace lv::trust
