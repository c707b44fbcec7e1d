// Fingerprints, pins, names, key words and signature names against what the openssl command says,
// for every certificate of the machine's CA bundle and of the generated PKI.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "tool/certfacts/digest.h"
#include "tool/certfacts/key.h"
#include "tool/certfacts/pki_test.h"
#include "tool/certfacts/signature.h"

namespace lv::certfacts {
namespace {

// One openssl x509 per certificate, the digests of all of them in one openssl dgst each, and as few
// other processes as the plumbing allows. Double quotes only: the script travels inside single quotes.
constexpr const char* kOracle = R"SH(
set -e
command -v openssl >/dev/null 2>&1 || exit 77
d=$(mktemp -d)
trap "rm -rf $d" EXIT
cd "$d"
awk "/-----BEGIN CERTIFICATE-----/ { n++; f = sprintf(\"c%05d.b64\", n); next }
  /-----END CERTIFICATE-----/ { close(f); f = \"\"; next }
  f { print > f }" "$1"
for b in c*.b64; do
  c=${b%.b64}
  base64 -d < "$b" > "$c.der"
  { echo "== cert"; openssl x509 -inform DER -in "$c.der" -noout -fingerprint -sha256 -subject -nameopt rfc2253,-esc_msb \
    -pubkey -text -certopt no_header,no_version,no_serial,no_validity,no_extensions,no_sigdump,no_aux,no_issuer,no_subject; } > "$c.txt"
done
awk "/-----BEGIN PUBLIC KEY-----/ { f = FILENAME; sub(/txt\$/, \"k64\", f); next }
  /-----END PUBLIC KEY-----/ { close(f); f = \"\"; next }
  f { print > f }" c*.txt
for k in c*.k64; do base64 -d < "$k" > "${k%.k64}.spki"; done
openssl dgst -sha256 -binary c*.spki | split -b 32 -d -a 5 - pin
cat c*.txt
echo "== sha1"
openssl dgst -sha1 -r c*.der
echo "== pins"
for p in pin*; do base64 -w0 < "$p"; echo; done
)SH";

// What openssl says of one certificate: the first value of each labelled line.
using Said = std::map<std::string, std::string>;

// Sections: "== cert" opens one certificate's labelled lines; "== sha1" and "== pins" then give one
// line per certificate, in the same order.
std::vector<Said> ReadOracle(const std::string& out) {
  // Each label ends with the separator openssl prints, so the stored key is the label itself and
  // the value is the rest of the trimmed line; for example, "Public-Key: " maps to "(2048 bit)".
  static constexpr std::string_view kLabels[] = {
      "sha256 Fingerprint=", "subject=",     "Signature Algorithm: ",  "Hash Algorithm: ", "Mask Algorithm: ",
      "Salt Length: ",       "Public-Key: ", "Public Key Algorithm: ", "NIST CURVE: ",     "ASN1 OID: ",
  };
  // Certificates come out in the order the script numbered them, c00001 onward, which is the PEM
  // file's order, so entry i matches ders[i].
  std::vector<Said> certs;
  std::string section;
  std::size_t next = 0;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // A section header resets the line counter. Only "== cert" starts a new entry, while "== sha1"
    // and "== pins" fill entries already made.
    if (line.starts_with("== ")) {
      section = line.substr(3);
      next = 0;
      if (section == "cert") certs.emplace_back();
      continue;
    }
    if (section != "cert") {
      // In the sha1 and pins sections, the nth line belongs to the nth certificate and is filed
      // under the section's name. Text up to the first space is kept, so a line "hash *c00001.der"
      // from dgst -r gives the hash, and a base64 pin, having no space, is kept whole. Lines
      // beyond the certificate count are dropped.
      if (next < certs.size()) certs[next++][section] = line.substr(0, line.find(' '));
      continue;
    }
    // openssl indents its -text lines, so labels are matched against the trimmed line.
    std::string_view t = text::TrimSpace(line);
    for (auto label : kLabels) {
      // try_emplace keeps the first value when a label occurs more than once in one certificate's
      // text. Lines before any "== cert" are ignored.
      if (!certs.empty() && t.starts_with(label))
        certs.back().try_emplace(std::string(label), t.substr(label.size()));
    }
  }
  return certs;
}

// openssl prints "AB:CD:..."; removing the colons and lowering the case gives "abcd...", the form
// FingerprintSHA256 is compared in.
std::string FingerprintOf(std::string colons) {
  std::erase(colons, ':');
  return text::ToLowerASCII(colons);
}

std::optional<int> BitsOf(const Said& s) {
  auto it = s.find("Public-Key: ");  // "(2048 bit)"
  // Skipping the parenthesis of "(2048 bit)" leaves "2048 bit)", which stoi reads as 2048. A
  // missing line, or a value shorter than two characters, gives no size.
  if (it == s.end() || it->second.size() < 2) return std::nullopt;
  return std::stoi(it->second.substr(1));
}

// openssl's words for the key, put the way Words puts them.
std::optional<std::string> KeyWords(const Said& s) {
  const std::string& alg = s.count("Public Key Algorithm: ") ? s.at("Public Key Algorithm: ") : "";
  auto bits = BitsOf(s);
  // Each branch builds the exact text key.Words() is expected to give; for example, rsaEncryption
  // with "(2048 bit)" becomes "RSA, 2048 bits".
  if (alg == "rsaEncryption" && bits) return "RSA, " + std::to_string(*bits) + " bits";
  if (alg == "rsassaPss" && bits) return "RSA-PSS, " + std::to_string(*bits) + " bits";
  // The NIST curve name is preferred; a curve without one is named by its ASN1 OID line.
  if (alg == "id-ecPublicKey" && s.count("NIST CURVE: ")) return "ECDSA, " + s.at("NIST CURVE: ");
  if (alg == "id-ecPublicKey" && s.count("ASN1 OID: ")) return "ECDSA, " + s.at("ASN1 OID: ");
  if (alg == "ED25519") return "Ed25519";
  if (alg == "ED448") return "Ed448";
  if (alg == "dsaEncryption") return "DSA";
  // An algorithm not listed here makes the test stop on that certificate with a message naming it.
  return std::nullopt;
}

std::optional<std::string> PssName(const Said& s) {
  // openssl prints the salt length in hex, so "0x20" is 32 bytes, the SHA-256 digest length. A PSS
  // form gets a name only when its hash, MGF1 hash and salt all agree, as SignatureAlgorithm
  // requires.
  for (auto [hash, salt, name] :
       {std::tuple{"sha256", "0x20", "SHA256-RSAPSS"}, std::tuple{"sha384", "0x30", "SHA384-RSAPSS"},
        std::tuple{"sha512", "0x40", "SHA512-RSAPSS"}}) {
    if (s.count("Hash Algorithm: ") && s.at("Hash Algorithm: ") == hash && s.count("Salt Length: ") &&
        s.at("Salt Length: ") == salt && s.count("Mask Algorithm: ") &&
        s.at("Mask Algorithm: ") == std::string("mgf1 with ") + hash) {
      return name;
    }
  }
  // Any other PSS form is expected as the dotted identifier that SignatureAlgorithm falls back to
  // when it finds no PSS name. An example is the generated set's SHA-384 certificate with a
  // 20-byte salt.
  return "1.2.840.113549.1.1.10";
}

// openssl's name of the signature algorithm, put the way SignatureAlgorithm puts it.
std::optional<std::string> SignatureName(const Said& s) {
  // Keys are openssl's long names as -text prints them; values are the names SignatureAlgorithm
  // gives.
  static const std::map<std::string, std::string> kNames = {
      {"md2WithRSAEncryption", "MD2-RSA"},
      {"md5WithRSAEncryption", "MD5-RSA"},
      {"sha1WithRSAEncryption", "SHA1-RSA"},
      {"sha256WithRSAEncryption", "SHA256-RSA"},
      {"sha384WithRSAEncryption", "SHA384-RSA"},
      {"sha512WithRSAEncryption", "SHA512-RSA"},
      {"dsaWithSHA1", "DSA-SHA1"},
      {"dsa_with_SHA256", "DSA-SHA256"},
      {"ecdsa-with-SHA1", "ECDSA-SHA1"},
      {"ecdsa-with-SHA256", "ECDSA-SHA256"},
      {"ecdsa-with-SHA384", "ECDSA-SHA384"},
      {"ecdsa-with-SHA512", "ECDSA-SHA512"},
      {"ED25519", "Ed25519"},
  };
  auto it = s.find("Signature Algorithm: ");
  if (it == s.end()) return std::nullopt;
  if (it->second == "rsassaPss") return PssName(s);
  if (auto n = kNames.find(it->second); n != kNames.end()) return n->second;
  // A value made only of digits and dots is an identifier openssl has no name for, and
  // SignatureAlgorithm gives the same dotted text.
  if (it->second.find_first_not_of("0123456789.") == std::string::npos) return it->second;
  return std::nullopt;
}

void AgreeWithOpenSsl(const std::filesystem::path& pem) {
  auto ders = fixture::ReadPEMCertificates(pem);
  auto run = fixture::Shell(kOracle, {pem.string()});
  // Exit status 77 from the script means openssl is missing, so the test is skipped rather than
  // failed.
  if (run.status == fixture::kMissingTool) GTEST_SKIP() << "the openssl command is not there";
  ASSERT_EQ(run.status, 0) << run.out;
  auto said = ReadOracle(run.out);
  // Equal counts keep the index pairing between the DER list and openssl's entries. The emptiness
  // check stops a bundle with no certificates from passing with nothing checked.
  ASSERT_EQ(said.size(), ders.size());
  ASSERT_FALSE(ders.empty());
  for (std::size_t i = 0; i < ders.size(); ++i) {
    const Said& s = said[i];
    SCOPED_TRACE(::testing::Message() << "certificate " << i + 1 << ", " << s.at("subject="));
    auto cert = fixture::Parsed(ders[i]);
    ASSERT_TRUE(cert);
    EXPECT_EQ(FingerprintSHA256(ders[i]), FingerprintOf(s.at("sha256 Fingerprint=")));
    EXPECT_EQ(FingerprintSHA1(ders[i]), s.at("sha1"));
    EXPECT_EQ(SPKIPin(SPKIOf(*cert)), s.at("pins"));
    // The subject is compared with openssl's RFC 2253 form printed with -esc_msb off, so bytes
    // above 127 appear unescaped.
    EXPECT_EQ(NameText(*X509_get_subject_name(cert.get())), s.at("subject="));
    PublicKey key = Key(KeyOf(*cert));
    auto words = KeyWords(s);
    ASSERT_TRUE(words) << "no words for openssl's key " << s.at("Public Key Algorithm: ");
    EXPECT_EQ(key.Words(), *words);
    // Only RSA and ECDSA keys have their size checked against the "Public-Key" line.
    if (key.algorithm == "RSA" || key.algorithm == "ECDSA") {
      EXPECT_EQ(key.bits, BitsOf(s));
    }
    auto signature = SignatureName(s);
    ASSERT_TRUE(signature) << "no name for openssl's " << s.at("Signature Algorithm: ");
    EXPECT_EQ(SignatureAlgorithm(*cert), *signature);
  }
}

TEST(Oracle, MachineCABundle) {
  const std::filesystem::path bundle = "/etc/ssl/certs/ca-certificates.crt";
  // A machine without a bundle at this path skips the test.
  if (!std::filesystem::exists(bundle)) GTEST_SKIP() << "no CA bundle at " << bundle;
  AgreeWithOpenSsl(bundle);
}

TEST(Oracle, GeneratedPki) {
  // LV_NEED_PKI returns early, skipping or failing, when the generated set cannot be made. all.pem
  // holds every generated certificate in the script's order.
  LV_NEED_PKI(pki);
  AgreeWithOpenSsl(pki->Dir() / "all.pem");
}

}  // namespace
}  // namespace lv::certfacts
