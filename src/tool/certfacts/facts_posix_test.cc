// Facts of certificates made by the openssl command: what each one is, and who signed whom.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "tool/certfacts/digest.h"
#include "tool/certfacts/issued.h"
#include "tool/certfacts/key.h"
#include "tool/certfacts/keyed.h"
#include "tool/certfacts/pki_test.h"
#include "tool/certfacts/rsakey_test.h"
#include "tool/certfacts/signature.h"

namespace lv::certfacts {
namespace {

using fixture::Parsed;
using fixture::Patched;

// Each certificate from the fixture PKI is checked for four facts together: its key in words, its
// signature algorithm name, SelfSigned, and the RSAKeyStatus grade of its key. "oldroot" warns
// because 1024 bits falls in the band from 1024 to 2047, and keys that are not RSA pass.
TEST(Facts, DescribeEachCertificate) {
  LV_NEED_PKI(pki);
  struct Case {
    std::string name, key, signature;
    bool self_signed;
    status::Status key_status;
  };
  const std::vector<Case> cases = {
      {"root", "RSA, 2048 bits", "SHA256-RSA", true, status::kPass},
      {"inter", "ECDSA, P-256", "SHA256-RSA", false, status::kPass},
      {"leaf", "Ed25519", "ECDSA-SHA256", false, status::kPass},
      {"edroot", "Ed25519", "Ed25519", true, status::kPass},
      // SHA-1 is still checked when deciding who signed a root.
      {"oldroot", "RSA, 1024 bits", "SHA1-RSA", true, status::kWarn},
      {"pss", "ECDSA, P-384", "SHA256-RSAPSS", false, status::kPass},
      // PSS with a 20-byte salt under SHA-384 has no name: its identifier stands in.
      {"pssodd", "ECDSA, P-384", "1.2.840.113549.1.1.10", false, status::kPass},
      {"md5", "ECDSA, P-384", "MD5-RSA", false, status::kPass},
      // MD5 is judged insecure, so its own key does not make it self-signed.
      {"md5root", "RSA, 2048 bits", "MD5-RSA", false, status::kPass},
      {"ec384", "ECDSA, P-384", "ECDSA-SHA384", false, status::kPass},
      {"impostor", "RSA, 2048 bits", "SHA256-RSA", true, status::kPass},
  };
  for (const auto& c : cases) {
    // One loop covers every certificate, so the trace puts the case name on each failure.
    SCOPED_TRACE(c.name);
    auto cert = Parsed(pki->Der(c.name));
    ASSERT_TRUE(cert);
    EXPECT_EQ(Key(KeyOf(*cert)).Words(), c.key);
    EXPECT_EQ(SignatureAlgorithm(*cert), c.signature);
    // "impostor" is self-signed by its own key; only as the issuer of another certificate does it
    // fail, as the IssuedBy cases below show.
    EXPECT_EQ(SelfSigned(*cert), c.self_signed);
    EXPECT_EQ(RSAKeyStatus(KeyOf(*cert)).status, c.key_status);
  }
}

TEST(Facts, ECDSAKeyNamesItsCurve) {
  LV_NEED_PKI(pki);
  auto inter = Parsed(pki->Der("inter"));
  ASSERT_TRUE(inter);
  // The defaulted operator== compares all three fields, so the bit count and the NIST curve name
  // must both match.
  EXPECT_EQ(Key(KeyOf(*inter)), (PublicKey{.algorithm = "ECDSA", .bits = 256, .curve = "P-256"}));
}

// "root" by "root" is true because a self-signed certificate's subject is also its issuer. The
// false pairs may fail on the names or on the signature; "impostor" is the pair where the names
// agree and only the signature fails.
TEST(IssuedBy, FollowsNamesAndSignatures) {
  LV_NEED_PKI(pki);
  struct Case {
    std::string child, parent;
    bool want;
  };
  const std::vector<Case> cases = {
      {"inter", "root", true},
      {"leaf", "inter", true},
      {"ec384", "inter", true},
      {"pss", "root", true},
      {"pssodd", "root", true},
      {"md5", "root", true},
      {"root", "root", true},
      {"oldroot", "oldroot", true},
      {"leaf", "root", false},
      {"inter", "leaf", false},
      {"root", "oldroot", false},
      // Same subject as the root, another key: the names agree and the signature does not.
      {"inter", "impostor", false},
  };
  for (const auto& c : cases) {
    auto child = Parsed(pki->Der(c.child));
    auto parent = Parsed(pki->Der(c.parent));
    ASSERT_TRUE(child && parent);
    // This loop has no SCOPED_TRACE, so the message names the pair.
    EXPECT_EQ(IssuedBy(*child, *parent), c.want) << c.child << " by " << c.parent;
  }
}

// The identifier bytes rewritten in "inter"; RsaSignatureOid keeps every byte but the last, so
// each case names a sibling identifier under the same arc.
const Bytes kSHA256WithRSA{0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x0b};
// Copies the base identifier and replaces only its final byte: 0x04 gives the identifier that the
// cases expect to read back as "MD5-RSA".
Bytes RsaSignatureOid(std::uint8_t last) {
  Bytes oid = kSHA256WithRSA;
  oid.back() = last;
  return oid;
}

// The inner and outer algorithm fields rewritten alike, so only the algorithm itself decides.
TEST(IssuedBy, AlgorithmTheLibraryRefusesStillCounts) {
  LV_NEED_PKI(pki);
  auto root = Parsed(pki->Der("root"));
  ASSERT_TRUE(root);
  struct Case {
    std::string label;
    std::uint8_t last;  // last byte of 1.2.840.113549.1.1.x
    std::string signature;
    bool issued;
  };
  const std::vector<Case> cases = {
      {"MD2, whose digest the library no longer has", 0x02, "MD2-RSA", true},
      {"an algorithm nobody knows", 0x63, "1.2.840.113549.1.1.99", true},
      {"MD5, judged insecure and so never checked", 0x04, "MD5-RSA", true},
      {"SHA-384, which is checked and does not match", 0x0c, "SHA384-RSA", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto child = Parsed(Patched(pki->Der("inter"), kSHA256WithRSA, RsaSignatureOid(c.last)));
    ASSERT_TRUE(child);
    EXPECT_EQ(SignatureAlgorithm(*child), c.signature);
    // The library's refusals (MD2, the unknown identifier) and the MD5 decline via WeakSignature
    // all become kRefused, which IssuedBy counts as issued. SHA-384 is checked, and it fails
    // because the signature was made under the original algorithm.
    EXPECT_EQ(IssuedBy(*child, *root), c.issued);
    // Verify drains the queue even when it refuses, so any code left here would show up in a later
    // ERR_peek_error.
    EXPECT_EQ(ERR_peek_error(), 0UL) << "the error queue is left dirty";
  }
}

TEST(IssuedBy, DamagedSignatureFails) {
  LV_NEED_PKI(pki);
  Bytes der = pki->Der("leaf");
  // The signature value is the last field of a certificate, so this bit flip still parses but
  // makes verification fail with kFailed rather than a refusal.
  der[der.size() - 3] ^= 0x01;
  auto leaf = Parsed(der);
  auto inter = Parsed(pki->Der("inter"));
  ASSERT_TRUE(leaf && inter);
  EXPECT_FALSE(IssuedBy(*leaf, *inter));
}

// A parent key the library cannot read makes KeyOf return null, and IssuedBy then lets the names
// decide. KeyOf must also clear the errors from the failed decoding, which the last check relies
// on.
TEST(IssuedBy, UnreadableParentKeyDecidesOnNames) {
  LV_NEED_PKI(pki);
  // id-ecPublicKey turned into an arc nobody defines.
  const Bytes ec_key{0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01};
  Bytes other = ec_key;
  other.back() = 0x09;
  auto inter = Parsed(Patched(pki->Der("inter"), ec_key, other));
  auto leaf = Parsed(pki->Der("leaf"));
  ASSERT_TRUE(inter && leaf);
  EXPECT_EQ(KeyOf(*inter), nullptr);
  EXPECT_EQ(Key(KeyOf(*inter)).Words(), "unknown");
  EXPECT_TRUE(IssuedBy(*leaf, *inter));
  EXPECT_EQ(ERR_peek_error(), 0UL);
}

// A certificate carrying key, named by subject and issuer, signed by some other key.
X509Ptr CertWithKey(EVP_PKEY* key, const X509_NAME* subject, const X509_NAME* issuer) {
  // A fresh key unrelated to key signs the certificate, so key never verifies it, whatever names
  // it carries.
  KeyPtr signer(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  X509Ptr cert(X509_new());
  X509_set_version(cert.get(), X509_VERSION_3);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 9);
  X509_set_subject_name(cert.get(), subject);
  X509_set_issuer_name(cert.get(), issuer);
  // Valid from now for 3600 seconds.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key);
  if (X509_sign(cert.get(), signer.get(), EVP_sha256()) <= 0) ADD_FAILURE() << "signing failed";
  // Through DER, the way certificates arrive.
  unsigned char* der = nullptr;
  int n = i2d_X509(cert.get(), &der);
  // i2d_X509 returns a negative count on failure; clamping it to 0 gives empty bytes, which do not
  // parse, so the caller's ASSERT catches the failure.
  Bytes bytes(der, der + (n > 0 ? n : 0));
  OPENSSL_free(der);
  return Parsed(bytes);
}

// 16392 bits is 8 over kMaxCheckableRSABits (16384), so Checkable is false and only the names
// decide. parent carries the leaf's issuer name and counts as the issuer; unrelated carries the
// leaf's subject and does not.
TEST(IssuedBy, ParentKeyTooLargeToCheckDecidesOnNames) {
  LV_NEED_PKI(pki);
  auto leaf = Parsed(pki->Der("leaf"));
  auto huge = fixture::RSAKeyOfBits(16392);
  ASSERT_TRUE(leaf && huge);
  const X509_NAME* issuer = X509_get_issuer_name(leaf.get());
  const X509_NAME* stranger = X509_get_subject_name(leaf.get());
  auto parent = CertWithKey(huge.get(), issuer, issuer);
  auto unrelated = CertWithKey(huge.get(), stranger, stranger);
  ASSERT_TRUE(parent && unrelated);
  EXPECT_EQ(Key(KeyOf(*parent)), (PublicKey{.algorithm = "RSA", .bits = 16392}));
  EXPECT_FALSE(Checkable(KeyOf(*parent)));
  EXPECT_TRUE(IssuedBy(*leaf, *parent));
  EXPECT_FALSE(IssuedBy(*leaf, *unrelated));
  // Its names agree, but a key that is never used to verify cannot show that it signed itself.
  EXPECT_FALSE(SelfSigned(*parent));
}

// Three failures go through the library's words via ParserError; trailing bytes get their own
// count, and one appended zero gives "1 byte(s) follow the certificate". An empty words field
// matches any text, because find("") is 0.
TEST(Parse, RefusesWhatIsNotOneCertificate) {
  LV_NEED_PKI(pki);
  const Bytes& good = pki->Der("leaf");
  Bytes trailing = good;
  trailing.push_back(0);
  struct Case {
    std::string label;
    Bytes der;
    std::string words;  // part of the error text
  };
  const std::vector<Case> cases = {
      {"empty", {}, ""},
      {"not DER", {'h', 'e', 'l', 'l', 'o'}, ""},
      {"cut short", Bytes(good.begin(), good.end() - 10), ""},
      {"a byte after it", trailing, "1 byte(s) follow the certificate"},
  };
  for (const auto& c : cases) {
    auto cert = ParseCertificate(c.der);
    ASSERT_FALSE(cert.has_value()) << c.label;
    EXPECT_FALSE(cert.error().Text().empty()) << c.label;
    EXPECT_NE(cert.error().Text().find(c.words), std::string::npos) << c.label << ": " << cert.error().Text();
    // ParserError empties the queue after taking the earliest code, so a refused parse leaves
    // nothing behind.
    EXPECT_EQ(ERR_peek_error(), 0UL) << c.label;
  }
  EXPECT_TRUE(ParseCertificate(good).has_value());
}

// The keyed reader against the plain parser with its own key: the same key, the same certificate,
// the same refusals, on every kind of key, on a key nobody can read, and on what is not a certificate.
TEST(Parse, KeyedReadsWhatTheParserReads) {
  LV_NEED_PKI(pki);
  const Bytes ec_key{0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01};
  Bytes other_key = ec_key;
  other_key.back() = 0x09;
  std::vector<std::pair<std::string, Bytes>> inputs;
  for (const auto& name : {"root", "inter", "leaf", "edroot", "oldroot", "pss", "pssodd", "md5", "md5root",
                           "ec384", "impostor"}) {
    inputs.emplace_back(name, pki->Der(name));
  }
  inputs.emplace_back("unreadable key", Patched(pki->Der("inter"), ec_key, other_key));
  const Bytes& leaf = pki->Der("leaf");
  inputs.emplace_back("cut short", Bytes(leaf.begin(), leaf.end() - 10));
  inputs.emplace_back("not DER", Bytes{'h', 'e', 'l', 'l', 'o'});
  // The keyed reader must agree with ParseCertificate on success, error text, certificate, SPKI
  // bytes and key, and on self-signing. On failure only the error text is compared, since there is
  // nothing else to compare.
  for (const auto& [label, der] : inputs) {
    SCOPED_TRACE(label);
    auto plain = ParseCertificate(der);
    auto keyed = ParseKeyed(der);
    ASSERT_EQ(keyed.has_value(), plain.has_value());
    EXPECT_EQ(ERR_peek_error(), 0UL);
    if (!plain) {
      EXPECT_EQ(keyed.error().Text(), plain.error().Text());
      continue;
    }
    EXPECT_EQ(X509_cmp(keyed->cert.get(), plain->get()), 0);
    EXPECT_EQ(keyed->spki, SPKIOf(**plain));
    const EVP_PKEY* want = KeyOf(**plain);
    // The keyed key must be null exactly when the parser's own key is; EVP_PKEY_eq then compares
    // the keys themselves.
    ASSERT_EQ(keyed->key == nullptr, want == nullptr);
    if (want != nullptr) {
      EXPECT_EQ(EVP_PKEY_eq(keyed->key.get(), want), 1);
    }
    EXPECT_EQ(Key(keyed->key.get()), Key(want));
    // A keyed certificate keeps no key of its own, so SelfSigned cannot be used on it. The names
    // are compared as text, the way SelfSigned compares them, and SelfIssuance is given the keyed
    // key.
    const bool named =
        NameText(*X509_get_subject_name(plain->get())) == NameText(*X509_get_issuer_name(plain->get()));
    EXPECT_EQ(SelfIssuance(*keyed->cert, keyed->key.get(), named).self_signed, SelfSigned(**plain));
  }
}

// The SPKI bytes from SPKIOf must read back to the same key; one appended byte is refused, just as
// it is after a certificate.
TEST(Parse, PublicKeyRoundTrip) {
  LV_NEED_PKI(pki);
  auto inter = Parsed(pki->Der("inter"));
  ASSERT_TRUE(inter);
  Bytes spki = SPKIOf(*inter);
  auto key = ParsePublicKey(spki);
  ASSERT_TRUE(key.has_value()) << key.error().Text();
  EXPECT_EQ(Key(key->get()), Key(KeyOf(*inter)));
  spki.push_back(0);
  EXPECT_FALSE(ParsePublicKey(spki).has_value());
}

}  // namespace
}  // namespace lv::certfacts
