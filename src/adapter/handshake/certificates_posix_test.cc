#include "adapter/handshake/certificates.h"

#include <gtest/gtest.h>

#include "adapter/handshake/pki_test.h"

namespace lv::handshake::live {
namespace {

TEST(Certificates, NameMatch) {
  LV_NEED_LOCALHOST_PKI(pki);
  struct Case {
    std::string leaf, name;
    NameMatch want;
  };
  const std::vector<Case> cases{
      {"leaf", "localhost", NameCovered},
      {"leaf", "www.lab.test", NameCovered},
      {"leaf", "a.b.lab.test", NameNotCovered},  // a wildcard covers one label
      {"leaf", "127.0.0.1", NameCovered},
      {"leaf", "::1", NameCovered},
      {"leaf", "192.0.2.1", NameNotCovered},
      {"leaf", "", NameUnchecked},
      {"cnonly", "localhost", NameInCommonNameOnly},
      {"cnonly", "other.test", NameNotCovered},
      {"cnonly", "127.0.0.1", NameNotCovered},
      {"wildcn", "www.lab.test", NameInCommonNameOnly},
      {"ipsan", "localhost",
       NameNotCovered},  // a subjectAltName without the name: the common name is not read
      {"ipsan", "127.0.0.1", NameCovered},
      // An IPv4-mapped literal is judged as the IPv4 address it stands for, however written.
      {"ipsan", "::ffff:127.0.0.1", NameCovered},
      {"ipsan", "::ffff:7f00:1", NameCovered},
      {"ipsan", "::ffff:127.0.0.2", NameNotCovered},
  };
  for (const auto& c : cases) {
    auto chain = fixture::Load(*pki, {c.leaf});
    EXPECT_EQ(nameMatch(*chain, c.name), c.want) << c.leaf << " for " << c.name;
  }
  EXPECT_EQ(nameMatch(*fixture::Load(*pki, {}), "localhost"), NameUnchecked);
}

TEST(Certificates, IssuerSentAndSelfSigned) {
  LV_NEED_LOCALHOST_PKI(pki);
  struct Case {
    std::vector<std::string> chain;
    bool issuerSent;
  };
  const std::vector<Case> cases{
      {{"leaf", "inter", "root"}, true}, {{"leaf", "root", "inter"}, true},  // out of order still counts
      {{"leaf", "impostor"}, false},                                         // the right name, another key
      {{"leaf", "root"}, false},         {{"leaf"}, false},
  };
  for (const auto& c : cases) {
    auto certs = certificates(*fixture::Load(*pki, c.chain));
    ASSERT_EQ(certs.size(), c.chain.size());
    EXPECT_EQ(certs[0].IssuerSent, c.issuerSent) << c.chain.size() << " " << c.chain.back();
    for (std::size_t i = 1; i < certs.size(); ++i) EXPECT_FALSE(certs[i].IssuerSent);
    for (std::size_t i = 0; i < certs.size(); ++i)
      EXPECT_EQ(certs[i].SelfSigned, c.chain[i] == "root" || c.chain[i] == "impostor");
  }
}

}  // namespace
}  // namespace lv::handshake::live
