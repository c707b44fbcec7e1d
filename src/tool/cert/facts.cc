/*
 * Reads an OpenSSL X509 into the plain Facts record. FactsOf walks the certificate's fields and
 * extensions, filling each member through the small local readers and the certfacts helpers.
 * Strings come out of ASN.1 as their raw bytes, general names go through NamesOf and times through
 * TimeOf. Key identifiers are written as lowercase hex. Each extension decoded here with
 * X509_get_ext_d2i is freed once read, while the certificate and key stay owned by the caller.
 */
#include "tool/cert/facts.h"

#include <openssl/bn.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <memory>

#include "tool/certfacts/address.h"
#include "tool/certfacts/digest.h"
#include "tool/certfacts/issued.h"
#include "tool/certfacts/signature.h"
#include "tool/certfacts/usage.h"

namespace lv::cert {
namespace {

// Copies the string's bytes using their stored length rather than stopping at a NUL, so an
// embedded NUL is kept. A null string gives an empty text.
std::string Text(const ASN1_STRING* s) {
  if (s == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                     static_cast<std::size_t>(ASN1_STRING_length(s)));
}

// A 4- or 16-byte address is written as the platform writes it. Any other length falls back to ?
// followed by the raw bytes in hex, so the three bytes 0a 00 01 give ?0a0001.
std::string Address(const ASN1_OCTET_STRING* ip) {
  std::string raw = Text(ip);
  if (auto written = certfacts::AddressText(raw)) return *written;
  return "?" + Hex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

std::string CommonNameOf(const X509_NAME* name) {
  std::string cn;
  // Each search starts after the previous match, so when the name holds several common names the
  // last one wins. A name with none leaves cn empty.
  for (int i = -1; (i = X509_NAME_get_index_by_NID(name, NID_commonName, i)) >= 0;) {
    cn = Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i)));
  }
  return cn;
}

std::string SerialOf(const X509& cert) {
  std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(ASN1_INTEGER_to_BN(X509_get0_serialNumber(&cert), nullptr),
                                                 BN_free);
  // A missing or zero serial gives 00.
  if (!bn || BN_is_zero(bn.get())) return "00";
  // The sign is dropped, so a negative serial is shown by its magnitude.
  BN_set_negative(bn.get(), 0);
  char* hex = BN_bn2hex(bn.get());
  std::string out(hex);
  OPENSSL_free(hex);
  // The hex is lowercased and its leading zeros are stripped: 0A1B becomes a1b. If nothing but
  // zeros remains, the result is 00.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto first = out.find_first_not_of('0');
  return first == std::string::npos ? "00" : out.substr(first);
}

// Fills ocsp and issuing_ur_ls from authority information access, and crl from the CRL
// distribution points, keeping only URI locations. An absent extension leaves its lists empty.
void AccessOf(const X509& cert, Facts& f) {
  std::unique_ptr<AUTHORITY_INFO_ACCESS, decltype(&AUTHORITY_INFO_ACCESS_free)> aia(
      static_cast<AUTHORITY_INFO_ACCESS*>(X509_get_ext_d2i(&cert, NID_info_access, nullptr, nullptr)),
      AUTHORITY_INFO_ACCESS_free);
  for (int i = 0; aia && i < sk_ACCESS_DESCRIPTION_num(aia.get()); ++i) {
    const ACCESS_DESCRIPTION* ad = sk_ACCESS_DESCRIPTION_value(aia.get(), i);
    if (ad->location->type != GEN_URI) continue;
    int nid = OBJ_obj2nid(ad->method);
    if (nid == NID_ad_OCSP) f.ocsp.push_back(Text(ad->location->d.uniformResourceIdentifier));
    if (nid == NID_ad_ca_issuers) f.issuing_ur_ls.push_back(Text(ad->location->d.uniformResourceIdentifier));
  }
  std::unique_ptr<CRL_DIST_POINTS, decltype(&CRL_DIST_POINTS_free)> dps(
      static_cast<CRL_DIST_POINTS*>(X509_get_ext_d2i(&cert, NID_crl_distribution_points, nullptr, nullptr)),
      CRL_DIST_POINTS_free);
  for (int i = 0; dps && i < sk_DIST_POINT_num(dps.get()); ++i) {
    const DIST_POINT* dp = sk_DIST_POINT_value(dps.get(), i);
    // Type 0 is a full list of general names. Points named relative to the issuer, or with no name
    // at all, add nothing.
    if (dp->distpoint == nullptr || dp->distpoint->type != 0) continue;
    Names n = NamesOf(dp->distpoint->name.fullname);
    f.crl.insert(f.crl.end(), n.uris.begin(), n.uris.end());
  }
}

}  // namespace

// Writes two lowercase hex digits per byte, high nibble first: the bytes 0x1f 0xa0 give 1fa0. Zero
// bytes give an empty string.
std::string Hex(const unsigned char* data, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

Names NamesOf(const GENERAL_NAMES* names) {
  Names out;
  // present tells an absent extension apart from an empty one. Name kinds other than DNS, IP,
  // email and URI are dropped.
  out.present = names != nullptr;
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* g = sk_GENERAL_NAME_value(names, i);
    switch (g->type) {
      case GEN_DNS:
        out.dns.push_back(Text(g->d.dNSName));
        break;
      case GEN_IPADD:
        out.ips.push_back(Address(g->d.iPAddress));
        break;
      case GEN_EMAIL:
        out.emails.push_back(Text(g->d.rfc822Name));
        break;
      case GEN_URI:
        out.uris.push_back(Text(g->d.uniformResourceIdentifier));
        break;
      default:
        break;
    }
  }
  return out;
}

// Rebuilds the instant from the calendar fields that ASN1_TIME_to_tm fills, with no offset
// applied. A null or unreadable time gives nullopt.
std::optional<prose::Time> TimeOf(const ASN1_TIME* t) {
  struct tm tm {};
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) return std::nullopt;
  using namespace std::chrono;
  // tm_year counts from 1900 and tm_mon from 0, hence the added 1900 and 1.
  sys_days day{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
               std::chrono::day{static_cast<unsigned>(tm.tm_mday)}};
  return prose::Time{day} + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

Facts FactsOf(const X509& cert, EVP_PKEY* key, const certfacts::Bytes& spki, const std::string& der) {
  Facts f;
  f.subject = certfacts::NameText(*X509_get_subject_name(&cert));
  f.issuer = certfacts::NameText(*X509_get_issuer_name(&cert));
  f.common_name = CommonNameOf(X509_get_subject_name(&cert));
  f.serial = SerialOf(cert);
  // An unreadable time becomes the zero time rather than failing the whole certificate.
  f.not_before = TimeOf(X509_get0_notBefore(&cert)).value_or(prose::Time{});
  f.not_after = TimeOf(X509_get0_notAfter(&cert)).value_or(prose::Time{});
  auto* san = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(&cert, NID_subject_alt_name, nullptr, nullptr));
  f.san = NamesOf(san);
  GENERAL_NAMES_free(san);
  if (auto* bc =
          static_cast<BASIC_CONSTRAINTS*>(X509_get_ext_d2i(&cert, NID_basic_constraints, nullptr, nullptr))) {
    f.is_ca = bc->ca != 0;
    // pathlen is kept only for a CA; a pathlen on a non-CA certificate is ignored.
    if (f.is_ca && bc->pathlen != nullptr) f.max_path_len = static_cast<int>(ASN1_INTEGER_get(bc->pathlen));
    BASIC_CONSTRAINTS_free(bc);
  }
  // The subject-equals-issuer test is passed in alongside the key, and both self_signed and
  // issued_by_self are taken from the result.
  const auto self = certfacts::SelfIssuance(cert, key, f.subject == f.issuer);
  f.self_signed = self.self_signed;
  f.issued_by_self = self.issued_by_self;
  f.key = certfacts::Key(key);
  f.grade = certfacts::RSAKeyStatus(key);
  f.signature = certfacts::SignatureAlgorithm(cert);
  f.key_usage = certfacts::KeyUsageNames(certfacts::KeyUsageOf(cert));
  auto oids = certfacts::ExtKeyUsageOIDs(cert);
  auto eku = certfacts::ExtKeyUsagesOf(oids);
  f.ext_key_usage = certfacts::ExtendedKeyUsages(eku.known, eku.unknown);
  // has_eku is set when any usage, known or unknown, is listed. eku_serves is set only when a
  // known usage is any or serverAuth.
  f.has_eku = !f.ext_key_usage.empty();
  for (auto u : eku.known)
    f.eku_serves |= u == certfacts::ExtKeyUsage::kAny || u == certfacts::ExtKeyUsage::kServerAuth;
  // The fingerprints hash the certificate's own DER bytes, while the SPKI pin hashes the subject
  // public key info.
  certfacts::DER bytes(reinterpret_cast<const std::uint8_t*>(der.data()), der.size());
  f.sha256 = certfacts::FingerprintSHA256(bytes);
  f.sha1 = certfacts::FingerprintSHA1(bytes);
  f.spki_pin = certfacts::SPKIPin(spki);
  // Key identifiers are hex of their raw bytes; absent ones stay unset.
  if (const ASN1_OCTET_STRING* id = X509_get0_subject_key_id(const_cast<X509*>(&cert))) {
    f.subject_key_id = Hex(ASN1_STRING_get0_data(id), static_cast<std::size_t>(ASN1_STRING_length(id)));
  }
  if (const ASN1_OCTET_STRING* id = X509_get0_authority_key_id(const_cast<X509*>(&cert))) {
    f.authority_key_id = Hex(ASN1_STRING_get0_data(id), static_cast<std::size_t>(ASN1_STRING_length(id)));
  }
  AccessOf(cert, f);
  return f;
}

}  // namespace lv::cert
