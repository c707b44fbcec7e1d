// A stand-in for the certificate facts, straight from the TLS library, for the adapter's own tests.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <string>

#include <fmt/format.h>

#include "adapter/handshake/facts.h"

namespace lv::handshake::live::fixture {

// The parent must pass the library's issuer check against the child and its public key must verify
// the child's signature; both calls take non-const pointers, hence the casts.
inline bool signedWith(const X509& child, const X509& parent) {
  auto* c = const_cast<X509*>(&child);
  auto* p = const_cast<X509*>(&parent);
  return X509_check_issued(p, c) == X509_V_OK && X509_verify(c, X509_get0_pubkey(p)) == 1;
}

inline Facts TestFacts() {
  Facts f;
  // Hashes the DER and writes each digest byte as two lower-case hex digits, giving 64 characters
  // for SHA-256.
  f.FingerprintSHA256 = [](std::span<const std::uint8_t> der) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(der.data(), der.size(), md, &n, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned i = 0; i < n; ++i) hex += fmt::format("{:02x}", md[i]);
    return hex;
  };
  f.NameText = [](const X509_NAME& name) {
    BIO* mem = BIO_new(BIO_s_mem());
    // RFC 2253 flags with ESC_MSB removed, so bytes at or above 0x80 are printed as they are
    // rather than escaped.
    X509_NAME_print_ex(mem, &name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    long len = BIO_get_mem_data(mem, &data);
    std::string text(data, static_cast<std::size_t>(len));
    BIO_free(mem);
    return text;
  };
  // A certificate is self-signed when it passes as its own issuer.
  f.SelfSigned = [](const X509& c) { return signedWith(c, c); };
  f.IssuedBy = signedWith;
  return f;
}

}  // namespace lv::handshake::live::fixture
