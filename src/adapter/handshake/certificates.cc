/*
 * Turns the chain a TLS server presented into Certificate records, and judges whether the leaf
 * covers the name that was asked for. Summarise reads one certificate's names, validity times,
 * DER, SHA-256 fingerprint, subjectAltName entries and CA and self-signed flags. Certificates then
 * marks the leaf when any later certificate in the chain issued it. MatchName checks the
 * subjectAltName first and reads the common name only for a leaf that has no subjectAltName, so a
 * name covered by the common name alone is reported separately. The X509 objects are borrowed;
 * only decoded extensions and the DER buffer are freed here.
 */
#include "adapter/handshake/certificates.h"

#include <openssl/asn1.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "core/netaddr/netaddr.h"
#include "tool/certfacts/digest.h"
#include "tool/certfacts/handle.h"
#include "tool/certfacts/issued.h"

namespace lv::handshake::live {
namespace {

using Names = std::unique_ptr<GENERAL_NAMES, decltype(&GENERAL_NAMES_free)>;

// Wildcards only as a whole left-most label, and never the common name: that is the next step's.
constexpr unsigned kHostFlags = X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS;

// A null or unparsable time gives a default CertificateTime rather than an error.
report::CertificateTime TimeOf(const ASN1_TIME* t) {
  std::tm tm{};
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) return {};
  using namespace std::chrono;
  // struct tm counts years from 1900 and months from 0, so tm_year 100 becomes year 2000 and
  // tm_mon 0 becomes month 1; the ASN.1 time is UTC, so no zone is applied.
  auto day = sys_days{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                      static_cast<unsigned>(tm.tm_mday)};
  return day + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

// A subjectAltName iPAddress holds 4 bytes for IPv4 or 16 for IPv6; any other length yields an
// empty string, which the caller drops.
std::string AddressText(const ASN1_OCTET_STRING* ip) {
  const unsigned char* b = ASN1_STRING_get0_data(ip);
  int n = ASN1_STRING_length(ip);
  netaddr::IP addr;
  if (n == 4) {
    addr.v4 = true;
    // A 4-byte address is stored in the IPv4-mapped layout, with 0xff in bytes 10 and 11 and the
    // address in bytes 12 to 15, and flagged v4 so it prints in dotted form.
    addr.bytes[10] = addr.bytes[11] = 0xff;
    std::memcpy(addr.bytes.data() + 12, b, 4);
  } else if (n == 16) {
    std::memcpy(addr.bytes.data(), b, 16);
  } else {
    return "";  // not an address; left out
  }
  return netaddr::String(addr);
}

// The decoded name list is owned by Names and freed on return; a certificate without the extension
// leaves both lists untouched, and name types other than DNS and IP are skipped.
void ReadAltNames(const X509& cert, Certificate& c) {
  Names names(static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(&cert, NID_subject_alt_name, nullptr, nullptr)),
              GENERAL_NAMES_free);
  if (!names) return;
  for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* g = sk_GENERAL_NAME_value(names.get(), i);
    if (g->type == GEN_DNS) {
      const auto* s = g->d.dNSName;
      // Copied by pointer and length, so the DNS name need not be NUL-terminated and its bytes are
      // kept as they are.
      c.dns_names.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                               ASN1_STRING_length(s));
    } else if (g->type == GEN_IPADD) {
      if (auto text = AddressText(g->d.iPAddress); !text.empty()) c.ip_addresses.push_back(std::move(text));
    }
  }
}

// True only when a basicConstraints extension is present, decodes, and has its cA flag set.
bool IsCa(const X509& cert) {
  auto* bc =
      static_cast<BASIC_CONSTRAINTS*>(X509_get_ext_d2i(&cert, NID_basic_constraints, nullptr, nullptr));
  bool ca = bc != nullptr && bc->ca != 0;
  BASIC_CONSTRAINTS_free(bc);
  return ca;
}

Bytes DerOf(const X509& cert) {
  unsigned char* out = nullptr;
  // With a null output pointer, i2d_X509 allocates the buffer itself, which is copied into Bytes
  // and then released with OPENSSL_free.
  int n = i2d_X509(&cert, &out);
  if (n <= 0) return {};
  Bytes der(out, out + n);
  OPENSSL_free(out);
  return der;
}

Certificate Summarise(const X509& cert) {
  Certificate c;
  c.subject = certfacts::NameText(*X509_get_subject_name(&cert));
  c.issuer = certfacts::NameText(*X509_get_issuer_name(&cert));
  c.not_before = TimeOf(X509_get0_notBefore(&cert));
  c.not_after = TimeOf(X509_get0_notAfter(&cert));
  c.raw = DerOf(cert);
  // Must follow DerOf, since the fingerprint is taken over c.raw; an encoding failure leaves raw
  // empty.
  c.fingerprint_sh_a256 = certfacts::FingerprintSHA256(c.raw);
  ReadAltNames(cert, c);
  c.is_ca = IsCa(cert);
  c.self_signed = certfacts::SelfSigned(cert);
  return c;
}

// A name that parses as an IP literal is matched only against iPAddress entries; any other name
// goes to the DNS check with the given flags.
bool Covers(X509* leaf, const std::string& name, unsigned flags) {
  if (auto ip = netaddr::ParseIP(name)) {
    // An IPv4-mapped address is its IPv4 address, and a certificate names that one.
    if (netaddr::IsMapped(*ip)) ip->v4 = true;
    return X509_check_ip_asc(leaf, netaddr::String(*ip).c_str(), 0) == 1;
  }
  return X509_check_host(leaf, name.data(), name.size(), flags, nullptr) == 1;
}

}  // namespace

// An empty chain gives an empty vector; only the leaf's issuer_sent is set, and the search stops
// at the first later certificate that issued it, whatever its position.
std::vector<Certificate> Certificates(const STACK_OF(X509) & chain) {
  std::vector<Certificate> out;
  int n = sk_X509_num(&chain);
  for (int i = 0; i < n; ++i) out.push_back(Summarise(*sk_X509_value(&chain, i)));
  if (n > 0) {
    const X509& leaf = *sk_X509_value(&chain, 0);
    for (int i = 1; i < n && !out[0].issuer_sent; ++i)
      out[0].issuer_sent = certfacts::IssuedBy(leaf, *sk_X509_value(&chain, i));
  }
  return out;
}

NameMatch MatchName(const STACK_OF(X509) & chain, const std::string& name) {
  // An empty chain or an empty name is not judged at all.
  if (sk_X509_num(&chain) == 0 || name.empty()) return kNameUnchecked;
  X509* leaf = sk_X509_value(&chain, 0);
  // NEVER_CHECK_SUBJECT limits this first pass to the subjectAltName, so a common-name match
  // cannot count as covered.
  if (Covers(leaf, name, kHostFlags | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT)) return kNameCovered;
  bool has_alt_names = X509_get_ext_by_NID(leaf, NID_subject_alt_name, -1) >= 0;
  bool has_common_name = X509_NAME_get_index_by_NID(X509_get_subject_name(leaf), NID_commonName, -1) >= 0;
  // A leaf with a subjectAltName that missed the name is not covered even when its common name
  // would match; a leaf with neither has nothing else to read.
  if (has_alt_names || !has_common_name) return kNameNotCovered;
  // Without a subjectAltName the library's check reads the common name as the one DNS name.
  return Covers(leaf, name, kHostFlags) ? kNameInCommonNameOnly : kNameNotCovered;
}

}  // namespace lv::handshake::live
