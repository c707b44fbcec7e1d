// Any bytes either fail to read as a certificate or a public key, or give facts of the promised
// shapes, with a self-signed certificate also issued by itself, and the error queue left empty.
#include <openssl/err.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tool/certfacts/digest.h"
#include "tool/certfacts/handle.h"
#include "tool/certfacts/issued.h"
#include "tool/certfacts/key.h"
#include "tool/certfacts/signature.h"
#include "tool/certfacts/usage.h"

namespace certfacts = lv::certfacts;

std::vector<std::string> LvFuzzSeeds() {
  // An Ed25519 root with key usages, and an ECDSA P-256 root.
  return {
      std::string("\x30\x82\x01\x59\x30\x82\x01\x0b\xa0\x03\x02\x01\x02\x02\x14\x36\x0e\x47\x77\xce\xa4\x5a\x32\xd7\x2d\xf6\x15\x5d\x72\x23\x75\x92\x0e\xf0\xa1\x30\x05\x06\x03\x2b\x65\x70\x30\x0f\x31\x0d\x30\x0b\x06\x03\x55\x04\x03\x0c\x04\x73\x65\x65\x64\x30\x1e\x17\x0d\x32\x36\x31\x32\x31\x36\x31\x33\x33\x31\x34\x33\x5a\x17\x0d\x32\x36\x31\x32\x31\x37\x31\x33\x33\x31\x34\x33\x5a\x30\x0f\x31\x0d\x30\x0b\x06\x03\x55\x04\x03\x0c\x04\x73\x65\x65\x64\x30\x2a\x30\x05\x06\x03\x2b\x65\x70\x03\x21\x00\xcf\x70\xc8\xde\x16\x24\xf6\xe5\x40\x99\xca\x67\xdd\x0d\xbe\x08\xd3\x50\x58\xa1\x82\x94\xb4\x7c\xfc\xda\xff\x71\xae\xed\x21\xca\xa3\x79\x30\x77\x30\x1d\x06\x03\x55\x1d\x0e\x04\x16\x04\x14\x31\x32\x7c\x47\x6c\x0d\xa8\xb9\x14\x4b\x41\x44\x29\x88\x9b\x2d\xaa\x75\x30\x11\x30\x1f\x06\x03\x55\x1d\x23\x04\x18\x30\x16\x80\x14\x31\x32\x7c\x47\x6c\x0d\xa8\xb9\x14\x4b\x41\x44\x29\x88\x9b\x2d\xaa\x75\x30\x11\x30\x0f\x06\x03\x55\x1d\x13\x01\x01\xff\x04\x05\x30\x03\x01\x01\xff\x30\x17\x06\x03\x55\x1d\x25\x04\x10\x30\x0e\x06\x08\x2b\x06\x01\x05\x05\x07\x03\x01\x06\x02\x2a\x03\x30\x0b\x06\x03\x55\x1d\x0f\x04\x04\x03\x02\x07\x80\x30\x05\x06\x03\x2b\x65\x70\x03\x41\x00\x14\xd4\xcc\x1a\x96\x29\x85\xd5\x51\xca\x68\xfb\x97\xd8\xc0\x5f\x45\x19\xa8\xb4\x9b\x13\x5b\x36\xac\x08\xee\x2b\xd4\xe9\xaa\xd3\xce\xfd\x9f\x6c\x81\x6b\x07\xd0\x34\x40\xe8\xa0\xf4\x76\x5f\xd2\x73\xdd\x50\x94\x69\x83\x93\xd4\x79\x2b\xc6\x7b\xa3\xb7\x6a\x0b", 349), std::
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    string(
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                        "\x30\x82\x01\x76\x30\x82\x01\x1b\xa0\x03\x02\x01\x02\x02\x14\x7d\xe3\x0a\xd0\xec\xd8\xd8\xeb\xc3\x00\x19\x69\xb4\x2d\x64\x4a\x22\x48\x1c\xac\x30\x0a\x06\x08\x2a\x86\x48\xce\x3d\x04\x03\x02\x30\x10\x31\x0e\x30\x0c\x06\x03\x55\x04\x03\x0c\x05\x73\x65\x65\x64\x32\x30\x1e\x17\x0d\x32\x36\x31\x32\x31\x36\x31\x33\x33\x31\x34\x33\x5a\x17\x0d\x32\x36\x31\x32\x31\x37\x31\x33\x33\x31\x34\x33\x5a\x30\x10\x31\x0e\x30\x0c\x06\x03\x55\x04\x03\x0c\x05\x73\x65\x65\x64\x32\x30\x59\x30\x13\x06\x07\x2a\x86\x48\xce\x3d\x02\x01\x06\x08\x2a\x86\x48\xce\x3d\x03\x01\x07\x03\x42\x00\x04\x31\x43\x05\x0d\x6c\xd0\xd9\x32\x0a\x4a\xca\x61\x04\xd5\xed\x8c\xfb\x39\x02\x1a\xfe\xf6\x45\xc7\x5f\xdb\x5a\x1b\xc3\xc8\x77\xae\x54\x46\x84\x7f\xcb\x4a\xed\x50\x5a\x8e\x6e\xf1\x74\x7f\x69\x9c\x52\x7a\xd4\x12\xd6\x1c\x7b\x6c\xf9\x3b\x93\xbc\x3e\x3b\x3e\xff\xa3\x53\x30\x51\x30\x1d\x06\x03\x55\x1d\x0e\x04\x16\x04\x14\x07\x6a\x09\x89\xb5\x84\xa2\x25\xe9\xa5\x6f\x20\x6d\x12\x9d\x18\xdf\x90\xe5\x39\x30\x1f\x06\x03\x55\x1d\x23\x04\x18\x30\x16\x80\x14\x07\x6a\x09\x89\xb5\x84\xa2\x25\xe9\xa5\x6f\x20\x6d\x12\x9d\x18\xdf\x90\xe5\x39\x30\x0f\x06\x03\x55\x1d\x13\x01\x01\xff\x04\x05\x30\x03\x01\x01\xff\x30\x0a\x06\x08\x2a\x86\x48\xce\x3d\x04\x03\x02\x03\x49\x00\x30\x46\x02\x21\x00\xf4\xca\x4c\xbf\xc5\xba\x20\xe6\xaa\xc1\x03\xd1\x56\x3c\x5d\x69\x12\x03\x17\x8f\xa4\xcf\x3c\xeb\xb2\x62\x02\x84\x4f\x93\x09\x81\x02\x21\x00\xd5\xb7\x82\xfb\xe1\xa1\xcf\x55\x42\x60\x40\x6b\x5f\xb4\x6b\xae\xbc\x53\x42\x01\xad\x92\x5c\xa3\x2b\xd7\xe4\xf1\xbe\x36\xb3\x30",
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                        378)};
}

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void KeyFacts(const EVP_PKEY* key) {
  certfacts::PublicKey k = certfacts::Key(key);
  Check(!k.Words().empty());
  bool rsa = k.algorithm == "RSA" || k.algorithm == "RSA-PSS";
  Check((certfacts::RSAKeyStatus(key).bits > 0) == rsa);
  Check(certfacts::Checkable(key) || rsa);
}

void CertificateFacts(const X509& cert, certfacts::DER der) {
  Check(certfacts::FingerprintSHA256(der).size() == 64);
  Check(certfacts::FingerprintSHA1(der).size() == 40);
  auto spki = certfacts::SPKIOf(cert);
  Check(spki.empty() || certfacts::SPKIPin(spki).size() == 44);
  KeyFacts(certfacts::KeyOf(cert));
  Check(!certfacts::SignatureAlgorithm(cert).empty());
  Check(!certfacts::SelfSigned(cert) || certfacts::IssuedBy(cert, cert));
  auto oids = certfacts::ExtKeyUsageOIDs(cert);
  auto split = certfacts::ExtKeyUsagesOf(oids);
  Check(certfacts::ExtendedKeyUsages(split.known, split.unknown).size() == oids.size());
  certfacts::KeyUsageNames(certfacts::KeyUsageOf(cert));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  certfacts::DER der(data, size);
  if (auto cert = certfacts::ParseCertificate(der)) {
    CertificateFacts(**cert, der);
  } else {
    Check(!cert.error().Text().empty());
  }
  if (auto key = certfacts::ParsePublicKey(der)) KeyFacts(key->get());
  Check(ERR_peek_error() == 0);
  return 0;
}
