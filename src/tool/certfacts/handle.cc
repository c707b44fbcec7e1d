/*
 * Turns DER bytes into owned OpenSSL certificates and keys, and reads a certificate's key, its
 * SubjectPublicKeyInfo bytes and its names. Each parser goes through ReadWhole, which clears the
 * error queue, refuses input longer than a long can hold, runs the library reader, and refuses any
 * bytes left after the object. A failing reader's text comes from ParserError, which keeps the
 * earliest queued code and empties the queue, so callers find it clean afterwards.
 */
#include "tool/certfacts/handle.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <climits>
#include <string_view>

#include <fmt/format.h>

namespace lv::certfacts {

void FreeX509::operator()(X509* p) const noexcept {
  X509_free(p);
}
void FreeKey::operator()(EVP_PKEY* p) const noexcept {
  EVP_PKEY_free(p);
}

namespace {

// The earliest error on the queue is the cause; the later ones only name the enclosing structures.
Error ParserError(std::string_view fallback) {
  unsigned long code = ERR_peek_error();
  ERR_clear_error();
  // Nothing queued means the reader failed without saying why, so the caller's own words stand in.
  if (code == 0) return Error(std::string(fallback));
  const char* lib = ERR_lib_error_string(code);
  const char* reason = ERR_reason_error_string(code);
  std::string words = reason != nullptr ? reason : fmt::format("reason {}", ERR_GET_REASON(code));
  return Error(lib != nullptr ? fmt::format("{}: {}", lib, words) : words);
}

template <class T, class Read>
Result<T> ReadWhole(DER der, std::string_view what, Read read) {
  ERR_clear_error();
  // The library readers take the length as a long; a larger span is refused here before the cast
  // could overflow.
  if (der.size() > static_cast<std::size_t>(LONG_MAX)) return Fail(fmt::format("the {} is too large", what));
  const unsigned char* p = der.data();
  T obj(read(&p, static_cast<long>(der.size())));
  if (!obj) return Fail(ParserError(fmt::format("the bytes are not a DER {}", what)));
  // The reader moves p past what it consumed, so rest is what is left over: a 900-byte certificate
  // with one zero appended leaves p 900 bytes in and rest 1.
  auto rest = der.size() - static_cast<std::size_t>(p - der.data());
  if (rest != 0) return Fail(fmt::format("{} byte(s) follow the {}", rest, what));
  return obj;
}

}  // namespace

Result<X509Ptr> ParseCertificate(DER der) {
  return ReadWhole<X509Ptr>(der, "certificate",
                            [](const unsigned char** p, long n) { return d2i_X509(nullptr, p, n); });
}

Result<X509Ptr> ParseCertificateIn(DER der, OSSL_LIB_CTX* ctx) {
  return ReadWhole<X509Ptr>(der, "certificate", [ctx](const unsigned char** p, long n) {
    return reinterpret_cast<X509*>(ASN1_item_d2i_ex(nullptr, p, n, ASN1_ITEM_rptr(X509), ctx, nullptr));
  });
}

Result<KeyPtr> ParsePublicKey(DER spki) {
  return ReadWhole<KeyPtr>(spki, "public key",
                           [](const unsigned char** p, long n) { return d2i_PUBKEY(nullptr, p, n); });
}

EVP_PKEY* KeyOf(const X509& cert) {
  EVP_PKEY* key = X509_get0_pubkey(&cert);
  if (key == nullptr) ERR_clear_error();  // the failed decoding leaves its reasons behind
  return key;
}

Bytes SPKIOf(const X509& cert) {
  unsigned char* out = nullptr;
  // With out null the encoder allocates the buffer itself; n <= 0 means encoding failed, which
  // gives empty bytes.
  int n = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(&cert), &out);
  if (n <= 0) return {};
  Bytes der(out, out + n);
  OPENSSL_free(out);
  return der;
}

std::string NameText(const X509_NAME& name) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio) return {};
  // RFC 2253 form without ASN1_STRFLGS_ESC_MSB, so bytes above 0x7f are printed as they are
  // instead of escaped.
  X509_NAME_print_ex(bio.get(), &name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  // The memory BIO's data is not NUL-terminated, so the string is cut to n.
  long n = BIO_get_mem_data(bio.get(), &data);
  return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace lv::certfacts
