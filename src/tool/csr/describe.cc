/*
 * Fills a Request's decoded fields from its parsed X509_REQ. These cover the version, the subject
 * and its common names, facts about the key, the SPKI pin, the signature algorithm, the attributes
 * and the extensions asked for. Describe sets r.tls last, from what RequestedOf found.
 * AttributesOf lists attribute identifiers and flags a challenge password and an msExtReq
 * attribute that carries a subject alternative name. RequestedOf reads each extension through
 * Asked, which records one that is present but cannot be decoded in r.broken.
 */
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "tool/certfacts/digest.h"
#include "tool/certfacts/oid.h"
#include "tool/certfacts/signature.h"
#include "tool/certfacts/usage.h"
#include "tool/csr/internal.h"

namespace lv::csr {
namespace {

constexpr std::string_view kMSExtReq = "1.3.6.1.4.1.311.2.1.14";

// Copies by length, so a null string gives an empty text and bytes past a zero are kept.
std::string Text(const ASN1_STRING* s) {
  return s ? std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                         static_cast<std::size_t>(ASN1_STRING_length(s)))
           : std::string();
}

// The attribute's value must be a SEQUENCE that parses as a list of extensions. Any parse failure
// counts as holding no subject alternative name.
bool HoldsSan(const ASN1_TYPE* value) {
  if (value == nullptr || value->type != V_ASN1_SEQUENCE) return false;
  const unsigned char* p = value->value.sequence->data;
  X509_EXTENSIONS* exts = d2i_X509_EXTENSIONS(nullptr, &p, value->value.sequence->length);
  bool found = exts != nullptr && X509v3_get_ext_by_NID(exts, NID_subject_alt_name, -1) >= 0;
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  return found;
}

Attributes AttributesOf(const X509_REQ& req) {
  Attributes a;
  for (int i = 0; i < X509_REQ_get_attr_count(&req); ++i) {
    X509_ATTRIBUTE* attr = X509_REQ_get_attr(&req, i);
    std::string oid = certfacts::Dotted(X509_ATTRIBUTE_get0_object(attr));
    // An identifier that cannot be turned into text marks the attributes as not fully readable,
    // but it is still listed as an empty string.
    if (oid.empty()) a.readable = false;
    a.oids.push_back(oid);
    if (OBJ_obj2nid(X509_ATTRIBUTE_get0_object(attr)) == NID_pkcs9_challengePassword) a.password = true;
    // Only the first value of the msExtReq attribute is examined.
    if (oid == kMSExtReq && X509_ATTRIBUTE_count(attr) > 0)
      a.ms_names = HoldsSan(X509_ATTRIBUTE_get0_type(attr, 0));
  }
  return a;
}

// A negative crit from X509V3_get_d2i counts as absent. When the extension is present but does not
// decode, its name goes into r.broken. The returned pointer owns the decoded value and frees it
// with free.
template <class T, class Free>
std::unique_ptr<T, Free> Asked(const STACK_OF(X509_EXTENSION) * exts, int nid, Free free,
                               std::string_view name, Requested& r, bool& present) {
  int crit = -1;
  auto* v = static_cast<T*>(X509V3_get_d2i(exts, nid, &crit, nullptr));
  present = crit >= 0;
  if (present && v == nullptr) r.broken.emplace_back(name);
  return std::unique_ptr<T, Free>(v, free);
}

Requested RequestedOf(const X509_REQ& req) {
  Requested r;
  // The stack returned here is freed at the end of RequestedOf, after every Asked call is done
  // with it.
  STACK_OF(X509_EXTENSION)* exts = X509_REQ_get_extensions(const_cast<X509_REQ*>(&req));
  for (int i = 0; i < sk_X509_EXTENSION_num(exts); ++i) {
    X509_EXTENSION* e = sk_X509_EXTENSION_value(exts, i);
    r.extensions.push_back(
        {certfacts::Dotted(X509_EXTENSION_get_object(e)), X509_EXTENSION_get_critical(e) != 0});
  }
  bool present = false;
  auto san = Asked<GENERAL_NAMES>(exts, NID_subject_alt_name, GENERAL_NAMES_free, "subject alternative name",
                                  r, present);
  // present stays true, so SubjectAltName sees an extension with no names and warns, instead of a
  // note saying the names were not asked for.
  if (present && !san) r.broken.pop_back();  // an unreadable name list still asks for names
  r.names = cert::NamesOf(san.get());
  r.names.present = present;
  if (auto ku = Asked<ASN1_BIT_STRING>(exts, NID_key_usage, ASN1_BIT_STRING_free, "key usage", r, present)) {
    // Bit i of the extension sets 1 << i. Only the nine bits from 0 to 8 are read, so encipherOnly
    // (bit 7) becomes 128 and decipherOnly (bit 8) becomes 256.
    for (int bit = 0; bit < 9; ++bit) {
      if (ASN1_BIT_STRING_get_bit(ku.get(), bit)) r.key_usage |= 1u << bit;
    }
  }
  if (auto eku = Asked<EXTENDED_KEY_USAGE>(exts, NID_ext_key_usage, EXTENDED_KEY_USAGE_free,
                                           "extended key usage", r, present)) {
    std::vector<std::string> oids;
    for (int i = 0; i < sk_ASN1_OBJECT_num(eku.get()); ++i)
      oids.push_back(certfacts::Dotted(sk_ASN1_OBJECT_value(eku.get(), i)));
    auto split = certfacts::ExtKeyUsagesOf(oids);
    r.ext_key_usage = certfacts::ExtendedKeyUsages(split.known, split.unknown);
    // An empty usage list does not count as asked. Only anyExtendedKeyUsage or serverAuth among
    // the known usages counts as serving TLS.
    r.eku_asked = !oids.empty();
    for (auto u : split.known) {
      r.eku_serves |= u == certfacts::ExtKeyUsage::kAny || u == certfacts::ExtKeyUsage::kServerAuth;
    }
  }
  if (auto bc = Asked<BASIC_CONSTRAINTS>(exts, NID_basic_constraints, BASIC_CONSTRAINTS_free,
                                         "basic constraints", r, present)) {
    r.basic = true;
    r.is_ca = bc->ca != 0;
    // Without a pathlen, max_path_len keeps its default.
    if (bc->pathlen) r.max_path_len = static_cast<int>(ASN1_INTEGER_get(bc->pathlen));
  }
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  return r;
}

}  // namespace

void Describe(Request& r) {
  const X509_REQ& req = *r.req;
  r.version = X509_REQ_get_version(&req);
  const X509_NAME* subject = X509_REQ_get_subject_name(&req);
  r.subject = certfacts::NameText(*subject);
  // Starting from -1, each call finds the next common name entry after i, until it returns a
  // negative index.
  for (int i = -1; (i = X509_NAME_get_index_by_NID(subject, NID_commonName, i)) >= 0;) {
    r.common_names.push_back(Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, i))));
  }
  X509_PUBKEY* spki = X509_REQ_get_X509_PUBKEY(const_cast<X509_REQ*>(&req));
  ASN1_OBJECT* key_alg = nullptr;
  X509_PUBKEY_get0_param(&key_alg, nullptr, nullptr, nullptr, spki);
  r.key_oid = certfacts::Dotted(key_alg);
  // The key may fail to decode. Clearing the error queue keeps that failure out of later OpenSSL
  // calls, and key_read records it.
  EVP_PKEY* key = X509_REQ_get0_pubkey(const_cast<X509_REQ*>(&req));
  ERR_clear_error();
  r.key_read = key != nullptr;
  r.key = certfacts::Key(key);
  r.rsa_bits = certfacts::RSAKeyStatus(key).bits;
  r.checkable = certfacts::Checkable(key);
  unsigned char* der = nullptr;
  // i2d_X509_PUBKEY allocates der, which is freed once the pin is made. No pin is set when
  // encoding fails.
  int n = i2d_X509_PUBKEY(spki, &der);
  if (n > 0) {
    r.spki_pin = certfacts::SPKIPin(certfacts::DER(der, static_cast<std::size_t>(n)));
    OPENSSL_free(der);
  }
  const X509_ALGOR* alg = nullptr;
  X509_REQ_get0_signature(&req, nullptr, &alg);
  r.signature = alg ? certfacts::SignatureAlgorithm(*alg) : "unknown";
  r.attrs = AttributesOf(req);
  r.asked = RequestedOf(req);
  // Example: a request that asks only for clientAuth has eku_asked true and eku_serves false, so
  // tls is false. An authority request is never tls.
  r.tls = !r.asked.is_ca && (!r.asked.eku_asked || r.asked.eku_serves);
}

}  // namespace lv::csr
