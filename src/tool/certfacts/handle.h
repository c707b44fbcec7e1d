// Owning handles for the OpenSSL objects that certificate facts are read from, and the readers
// that make them from DER bytes.
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace lv::certfacts {

using Bytes = std::vector<std::uint8_t>;
using DER = std::span<const std::uint8_t>;

struct FreeX509 {
  void operator()(X509* p) const noexcept;
};
struct FreeKey {
  void operator()(EVP_PKEY* p) const noexcept;
};
using X509Ptr = std::unique_ptr<X509, FreeX509>;
using KeyPtr = std::unique_ptr<EVP_PKEY, FreeKey>;

// Exactly one certificate: bytes left after it are refused. The error's text is the parser's words.
Result<X509Ptr> ParseCertificate(DER der);
// The same, with the parser working in the library context ctx.
Result<X509Ptr> ParseCertificateIn(DER der, OSSL_LIB_CTX* ctx);
// A DER SubjectPublicKeyInfo, all of it.
Result<KeyPtr> ParsePublicKey(DER spki);

// The certificate's public key, owned by the certificate; null when the library cannot read it.
EVP_PKEY* KeyOf(const X509& cert);
// The DER of the certificate's SubjectPublicKeyInfo.
Bytes SPKIOf(const X509& cert);
// A distinguished name in RFC 2253 form, most specific attribute first, UTF-8 left readable.
std::string NameText(const X509_NAME& name);

}  // namespace lv::certfacts
