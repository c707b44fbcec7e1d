// Test support: certificates minted with OpenSSL's API, so every field a rule looks at (version,
// serial, names, extensions) can be set, including the ones the openssl command will not write.
#pragma once

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lv::probe::mint {

using KeyPtr = std::shared_ptr<EVP_PKEY>;
using CertPtr = std::shared_ptr<X509>;

inline KeyPtr NewKey() {
  return KeyPtr(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

struct Minted {
  CertPtr cert;
  KeyPtr key;
};

struct Spec {
  std::string subject;                // "/CN=x/O=y"; empty for an empty name
  std::optional<std::string> issuer;  // defaults to the signer's subject
  long version = 2;                   // 0 for version 1
  std::int64_t serial = 1;
  std::vector<std::pair<int, std::string>> extensions;  // nid and its configuration text
  int from_days = -1, to_days = 30;                     // validity around now
  KeyPtr key;                                           // a fresh one when empty
};

inline X509_NAME* NameOf(const std::string& text) {
  X509_NAME* n = X509_NAME_new();
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = text.find('/', at + 1);
    std::string part = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    auto eq = part.find('=');
    X509_NAME_add_entry_by_txt(n, part.substr(0, eq).c_str(), MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(part.substr(eq + 1).c_str()), -1, -1,
                               0);
    at = next == std::string::npos ? text.size() : next;
  }
  return n;
}

// The certificate described, signed by signer (by itself when null).
inline Minted Make(const Spec& spec, const Minted* signer = nullptr) {
  Minted m{CertPtr(X509_new(), X509_free), spec.key ? spec.key : NewKey()};
  X509* x = m.cert.get();
  X509_set_version(x, spec.version);
  ASN1_INTEGER_set_int64(X509_get_serialNumber(x), spec.serial);
  X509_NAME* subject = NameOf(spec.subject);
  X509_set_subject_name(x, subject);
  X509_NAME* issuer = spec.issuer
                          ? NameOf(*spec.issuer)
                          : X509_NAME_dup(signer ? X509_get_subject_name(signer->cert.get()) : subject);
  X509_set_issuer_name(x, issuer);
  X509_NAME_free(subject);
  X509_NAME_free(issuer);
  X509_gmtime_adj(X509_getm_notBefore(x), spec.from_days * 86400L);
  X509_gmtime_adj(X509_getm_notAfter(x), spec.to_days * 86400L);
  X509_set_pubkey(x, m.key.get());
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, signer ? signer->cert.get() : x, x, nullptr, nullptr, 0);
  for (const auto& [nid, value] : spec.extensions) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext) X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(x, signer ? signer->key.get() : m.key.get(), EVP_sha256());
  return m;
}

inline std::vector<std::uint8_t> Der(const Minted& m) {
  unsigned char* out = nullptr;
  int n = i2d_X509(m.cert.get(), &out);
  std::vector<std::uint8_t> der(out, out + n);
  OPENSSL_free(out);
  return der;
}

inline std::string Pem(const Minted& m) {
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(b, m.cert.get());
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(b);
  return out;
}

// The extensions of a well-formed authority and server certificate.
inline std::vector<std::pair<int, std::string>> CAExtensions() {
  return {{NID_basic_constraints, "critical,CA:TRUE"},
          {NID_key_usage, "critical,keyCertSign,cRLSign"},
          {NID_subject_key_identifier, "hash"},
          {NID_authority_key_identifier, "keyid:always"}};
}
inline std::vector<std::pair<int, std::string>> LeafExtensions() {
  return {{NID_basic_constraints, "critical,CA:FALSE"},
          {NID_key_usage, "critical,digitalSignature"},
          {NID_ext_key_usage, "serverAuth"},
          {NID_subject_alt_name, "DNS:leaf.test"},
          {NID_subject_key_identifier, "hash"},
          {NID_authority_key_identifier, "keyid:always"}};
}

// The list without the entries of one nid, or with that entry's text replaced.
inline std::vector<std::pair<int, std::string>> Changed(std::vector<std::pair<int, std::string>> exts,
                                                        int nid, std::optional<std::string> value) {
  std::vector<std::pair<int, std::string>> out;
  for (auto& e : exts) {
    if (e.first != nid) {
      out.push_back(e);
    } else if (value) {
      out.emplace_back(nid, *value);
    }
  }
  return out;
}

}  // namespace lv::probe::mint
