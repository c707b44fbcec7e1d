/*
 * Table tests for MatchName and Certificates, run against chains loaded from a test PKI by
 * certificate name. The name cases cover wildcards, address literals, common-name-only leaves and
 * IPv4-mapped forms. The chain cases cover issuer order, an issuer with the right name but another
 * key, and which certificates count as self-signed.
 */
#include "adapter/handshake/certificates.h"

#include <gtest/gtest.h>

#include "tool/certfacts/pki_test.h"

namespace lv::handshake::live {
namespace {

TEST(Certificates, NameMatch) {
  LV_NEED_LOCALHOST_PKI(pki);
  struct Case {
    std::string leaf, name;
    NameMatch want;
  };
  // The expected results follow MatchName's two passes: "cnonly" and "wildcn" match only through
  // the common name, and "ipsan" has a subjectAltName, so its common name is never read.
  const std::vector<Case> cases{
      {"leaf", "localhost", kNameCovered},
      {"leaf", "www.lab.test", kNameCovered},
      {"leaf", "a.b.lab.test", kNameNotCovered},  // a wildcard covers one label
      {"leaf", "127.0.0.1", kNameCovered},
      {"leaf", "::1", kNameCovered},
      {"leaf", "192.0.2.1", kNameNotCovered},
      {"leaf", "", kNameUnchecked},
      {"cnonly", "localhost", kNameInCommonNameOnly},
      {"cnonly", "other.test", kNameNotCovered},
      {"cnonly", "127.0.0.1", kNameNotCovered},
      {"wildcn", "www.lab.test", kNameInCommonNameOnly},
      {"ipsan", "localhost",
       kNameNotCovered},  // a subjectAltName without the name: the common name is not read
      {"ipsan", "127.0.0.1", kNameCovered},
      // An IPv4-mapped literal is judged as the IPv4 address it stands for, however written.
      {"ipsan", "::ffff:127.0.0.1", kNameCovered},
      {"ipsan", "::ffff:7f00:1", kNameCovered},
      {"ipsan", "::ffff:127.0.0.2", kNameNotCovered},
  };
  for (const auto& c : cases) {
    // One name gives a one-certificate chain holding just that leaf.
    auto chain = certfacts::fixture::Load(*pki, {c.leaf});
    EXPECT_EQ(MatchName(*chain, c.name), c.want) << c.leaf << " for " << c.name;
  }
  // An empty chain is unchecked even when a name is given.
  EXPECT_EQ(MatchName(*certfacts::fixture::Load(*pki, {}), "localhost"), kNameUnchecked);
}

TEST(Certificates, IssuerSentAndSelfSigned) {
  LV_NEED_LOCALHOST_PKI(pki);
  struct Case {
    std::vector<std::string> chain;
    bool issuer_sent;
  };
  // The leaf is issued by "inter", so a chain with only "root" after it gives false, and "inter"
  // found after "root" still gives true.
  const std::vector<Case> cases{
      {{"leaf", "inter", "root"}, true}, {{"leaf", "root", "inter"}, true},  // out of order still counts
      {{"leaf", "impostor"}, false},                                         // the right name, another key
      {{"leaf", "root"}, false},         {{"leaf"}, false},
  };
  for (const auto& c : cases) {
    auto certs = Certificates(*certfacts::fixture::Load(*pki, c.chain));
    ASSERT_EQ(certs.size(), c.chain.size());
    EXPECT_EQ(certs[0].issuer_sent, c.issuer_sent) << c.chain.size() << " " << c.chain.back();
    // Later certificates are never marked, even when they issued one another.
    for (std::size_t i = 1; i < certs.size(); ++i) EXPECT_FALSE(certs[i].issuer_sent);
    // Exactly the "root" and "impostor" certificates are expected to be self-signed in every
    // chain.
    for (std::size_t i = 0; i < certs.size(); ++i)
      EXPECT_EQ(certs[i].self_signed, c.chain[i] == "root" || c.chain[i] == "impostor");
  }
}

}  // namespace
}  // namespace lv::handshake::live
