#include "tool/cert/cert.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include "core/base64/base64.h"
#include "tool/cert/facts.h"
#include "tool/certfacts/pki_test.h"

namespace lv::cert {
namespace {

using certfacts::fixture::Pki;
using namespace std::chrono_literals;

std::string DerOf(const Pki* pki, const std::string& name) {
  const auto& b = pki->Der(name);
  return std::string(b.begin(), b.end());
}

std::string Pem(const Pki* pki, const std::string& name) {
  return "-----BEGIN CERTIFICATE-----\n" +
         base64::Encode(DerOf(pki, name), base64::Alphabet::kStandard, true) +
         "\n-----END CERTIFICATE-----\n";
}

prose::Time NotAfter(const Pki* pki, const std::string& name) {
  auto c = certfacts::fixture::Parsed(pki->Der(name));
  return *TimeOf(X509_get0_notAfter(c.get()));
}

// A moment when every certificate of the PKI is valid.
prose::Time Soon(const Pki* pki) {
  return NotAfter(pki, "leaf") - 24h * 5;
}

// The checks as "ID STATUS" lines, and the summary of one of them.
struct Seen {
  std::vector<std::string> checks;
  std::map<std::string, std::string> summary;
};
Seen SeenBy(const toolkit::Outcome& o) {
  Seen s;
  for (const auto& c : o.checks) {
    s.checks.push_back(c.id + " " + c.status.String());
    s.summary[c.id] = c.summary;
  }
  return s;
}

std::string ChainData(const toolkit::Outcome& o) {
  return o.data.Find("chain")->Compact();
}

TEST(Decode, ChainsInEveryArrangement) {
  LV_NEED_PKI(pki);
  auto now = Soon(pki);
  struct Case {
    std::string input, chain;
    std::vector<std::string> checks;
    std::string sentence;  // of the check named first in sentenceOf
    std::string sentence_of;
  };
  const Case cases[] = {
      {Pem(pki, "root"),
       R"({"path":[1],"in_order":true,"end":"self_signed","outside":[],"duplicates":[]})",
       {"signature PASS", "key_size PASS", "chain PASS"},
       "It issued itself (self-signed), so a client trusts it only where it was added to a trust store.",
       "chain"},
      {Pem(pki, "root") + Pem(pki, "root"),
       R"({"path":[1],"in_order":true,"end":"self_signed","outside":[],"duplicates":[[1,2]]})",
       {"duplicates WARN", "signature PASS", "key_size PASS", "chain PASS"},
       "Certificate 1 (Test Root) issued itself, and the rest is read as a set of authorities, not as its chain.",
       "chain"},
      {Pem(pki, "leaf") + Pem(pki, "root") + Pem(pki, "inter"),
       R"({"path":[1,3,2],"in_order":false,"end":"self_signed","outside":[],"duplicates":[]})",
       {"chain_order WARN", "signature PASS", "key_size PASS", "subject_alt_name WARN", "chain PASS"},
       "The chain runs 1, 3 and 2, which is not the order of the input. TLS 1.2 requires each certificate to be followed by the one that issued it (RFC 5246 section 7.4.2), and TLS 1.3 recommends it (RFC 8446 section 4.4.2).",
       "chain_order"},
      {Pem(pki, "leaf"),
       R"({"path":[1],"in_order":true,"end":"issuer_not_given","outside":[],"duplicates":[]})",
       {"chain WARN", "signature PASS", "key_size PASS"},
       "The issuer of certificate 1 (leaf.test), O=Lab,CN=Test Intermediate, is not in the input. A server that sends only this certificate leaves each client to have the issuer already, and a client without it cannot build the chain.",
       "chain"},
      {Pem(pki, "leaf") + Pem(pki, "inter") + Pem(pki, "edroot"),
       R"({"path":[1,2],"in_order":true,"end":"issuer_not_given","outside":[3],"duplicates":[]})",
       {"chain_unrelated WARN", "signature PASS", "key_size PASS", "chain PASS", "chain_order PASS"},
       "Certificate 3 is not part of the chain that starts with certificate 1. A client should ignore it (RFC 8446 section 4.4.2), so a server sending it sends bytes nobody uses.",
       "chain_unrelated"},
      {Pem(pki, "root") + Pem(pki, "inter") + Pem(pki, "leaf"),
       R"({"path":[1],"in_order":true,"end":"self_signed","outside":[2,3],"duplicates":[]})",
       {"chain_order WARN", "signature PASS", "key_size PASS", "chain PASS"},
       "Certificate 3 (leaf.test) is not an authority, so it is somebody's own certificate, and it is not first - the sender's own certificate must come first (RFC 8446 section 4.4.2).",
       "chain_order"},
  };
  for (const auto& c : cases) {
    auto o = Decode(c.input, now);
    ASSERT_TRUE(o.has_value()) << o.error().Text();
    auto s = SeenBy(*o);
    EXPECT_EQ(ChainData(*o), c.chain);
    EXPECT_EQ(s.summary[c.sentence_of], c.sentence);
    for (const auto& want : c.checks) {
      EXPECT_NE(std::find(s.checks.begin(), s.checks.end(), want), s.checks.end()) << want;
    }
  }
}

TEST(Decode, ValidityKeysAndSignatures) {
  LV_NEED_PKI(pki);
  auto end = NotAfter(pki, "root");  // thirty days after it was made
  auto warn = SeenBy(*Decode(Pem(pki, "root"), end - 24h * 29));
  EXPECT_EQ(warn.summary["validity"].substr(0, 45), "Certificate 1 (Test Root) ends in 29 days, at");
  EXPECT_EQ(SeenBy(*Decode(Pem(pki, "root"), end - 24h * 30)).summary["validity"].substr(0, 24),
            "Valid now, for 30 days m");
  auto expired = SeenBy(*Decode(Pem(pki, "leaf"), NotAfter(pki, "leaf") + 1s));
  EXPECT_EQ(expired.checks[0], "validity FAIL");
  EXPECT_EQ(expired.summary["validity"].substr(0, 49), "Certificate 1 (leaf.test) expired 1 second ago, a");

  auto old = SeenBy(*Decode(Pem(pki, "oldroot"), Soon(pki)));  // 1024-bit RSA, SHA-1 on itself
  EXPECT_EQ(old.summary["key_size"].substr(0, 59),
            "Certificate 1 (Old Root) has an RSA key of 1024 bits - a pu");
  EXPECT_NE(std::find(old.checks.begin(), old.checks.end(), "signature PASS"), old.checks.end());
  auto md5 = SeenBy(*Decode(Pem(pki, "md5") + Pem(pki, "root"), Soon(pki)));
  EXPECT_EQ(md5.checks[0], "signature FAIL");
}

// Many certificates are read at once, each on whichever thread is free: every one must come out as it
// does when it is read alone, in its place, whatever the order of the input.
TEST(Decode, ManyCertificatesReadAsEachAlone) {
  LV_NEED_PKI(pki);
  auto now = Soon(pki);
  const std::vector<std::string> names = {"root",   "inter", "leaf",    "edroot", "oldroot", "pss",
                                          "pssodd", "md5",   "md5root", "ec384",  "impostor"};
  std::vector<jsontext::Value> alone;
  for (const auto& n : names)
    alone.push_back(Decode(Pem(pki, n), now)->data.Find("certificates")->items.at(0));
  for (bool reversed : {false, true}) {
    std::string input;
    std::vector<std::size_t> order;
    for (int round = 0; round < 4; ++round) {  // enough entries that every thread gets several
      for (std::size_t i = 0; i < names.size(); ++i) order.push_back(reversed ? names.size() - 1 - i : i);
    }
    for (auto i : order) input += Pem(pki, names[i]);
    auto o = Decode(input, now);
    ASSERT_TRUE(o.has_value()) << o.error().Text();
    const auto& certs = o->data.Find("certificates")->items;
    ASSERT_EQ(certs.size(), order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      jsontext::Value want = alone[order[k]];
      want.members.front().value.text = std::to_string(k + 1);  // "number" is its place in the input
      EXPECT_EQ(certs[k], want) << "certificate " << k + 1 << " (" << names[order[k]] << ")";
    }
  }
}

TEST(Decode, InputsTheDecoderExplains) {
  LV_NEED_PKI(pki);
  auto now = Soon(pki);
  std::string b64 = base64::Encode(DerOf(pki, "root"), base64::Alphabet::kStandard, true);
  auto x5c = Decode("[\"" + b64 + "\", \"!!\"]", now);
  ASSERT_TRUE(x5c.has_value());
  EXPECT_EQ(
      SeenBy(*x5c).summary["unreadable"],
      "This program's X.509 library could not read certificate 2 (it is not base64), so nothing is said about it.");
  EXPECT_EQ(x5c->data.Find("form")->text, "x5c");

  auto key = Decode(Pem(pki, "root") + "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", now);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->notes,
            std::vector<std::string>{"Block 2 of the input, a private key, was not read and is not shown."});
  EXPECT_EQ(SeenBy(*key).summary["private_key"].substr(0, 38), "Block 2 of the input is a private key.");

  auto csr = certfacts::fixture::Shell("openssl req -in \"$1/inter.csr\" -outform DER | base64 -w0",
                                       {pki->Dir().string()});
  auto refused = Decode(csr.out, now);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Text(),
            "The input is a certificate request (CSR), not a certificate - linkvetter tool csr reads it.");
  auto two = Decode("[\"MAA=\", \"MAA=\"]", now);
  ASSERT_FALSE(two.has_value());
  EXPECT_EQ(two.error().Text().substr(0, 87),
            "The input holds 2 certificates and this program's X.509 library can read none of them -");
}

}  // namespace
}  // namespace lv::cert
