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

report::CertificateTime timeOf(const ASN1_TIME* t) {
  std::tm tm{};
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) return {};
  using namespace std::chrono;
  auto day = sys_days{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                      static_cast<unsigned>(tm.tm_mday)};
  return day + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

std::string addressText(const ASN1_OCTET_STRING* ip) {
  const unsigned char* b = ASN1_STRING_get0_data(ip);
  int n = ASN1_STRING_length(ip);
  netaddr::IP addr;
  if (n == 4) {
    addr.v4 = true;
    addr.bytes[10] = addr.bytes[11] = 0xff;
    std::memcpy(addr.bytes.data() + 12, b, 4);
  } else if (n == 16) {
    std::memcpy(addr.bytes.data(), b, 16);
  } else {
    return "";  // not an address; left out
  }
  return netaddr::String(addr);
}

void readAltNames(const X509& cert, Certificate& c) {
  Names names(static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(&cert, NID_subject_alt_name, nullptr, nullptr)),
              GENERAL_NAMES_free);
  if (!names) return;
  for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* g = sk_GENERAL_NAME_value(names.get(), i);
    if (g->type == GEN_DNS) {
      const auto* s = g->d.dNSName;
      c.DNSNames.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
    } else if (g->type == GEN_IPADD) {
      if (auto text = addressText(g->d.iPAddress); !text.empty()) c.IPAddresses.push_back(std::move(text));
    }
  }
}

bool isCA(const X509& cert) {
  auto* bc =
      static_cast<BASIC_CONSTRAINTS*>(X509_get_ext_d2i(&cert, NID_basic_constraints, nullptr, nullptr));
  bool ca = bc != nullptr && bc->ca != 0;
  BASIC_CONSTRAINTS_free(bc);
  return ca;
}

Bytes derOf(const X509& cert) {
  unsigned char* out = nullptr;
  int n = i2d_X509(&cert, &out);
  if (n <= 0) return {};
  Bytes der(out, out + n);
  OPENSSL_free(out);
  return der;
}

Certificate summarise(const X509& cert) {
  Certificate c;
  c.Subject = certfacts::NameText(*X509_get_subject_name(&cert));
  c.Issuer = certfacts::NameText(*X509_get_issuer_name(&cert));
  c.NotBefore = timeOf(X509_get0_notBefore(&cert));
  c.NotAfter = timeOf(X509_get0_notAfter(&cert));
  c.Raw = derOf(cert);
  c.FingerprintSHA256 = certfacts::FingerprintSHA256(c.Raw);
  readAltNames(cert, c);
  c.IsCA = isCA(cert);
  c.SelfSigned = certfacts::SelfSigned(cert);
  return c;
}

bool covers(X509* leaf, const std::string& name, unsigned flags) {
  if (auto ip = netaddr::ParseIP(name)) {
    // An IPv4-mapped address is its IPv4 address, and a certificate names that one.
    if (netaddr::IsMapped(*ip)) ip->v4 = true;
    return X509_check_ip_asc(leaf, netaddr::String(*ip).c_str(), 0) == 1;
  }
  return X509_check_host(leaf, name.data(), name.size(), flags, nullptr) == 1;
}

}  // namespace

std::vector<Certificate> certificates(const STACK_OF(X509) & chain) {
  std::vector<Certificate> out;
  int n = sk_X509_num(&chain);
  for (int i = 0; i < n; ++i) out.push_back(summarise(*sk_X509_value(&chain, i)));
  if (n > 0) {
    const X509& leaf = *sk_X509_value(&chain, 0);
    for (int i = 1; i < n && !out[0].IssuerSent; ++i)
      out[0].IssuerSent = certfacts::IssuedBy(leaf, *sk_X509_value(&chain, i));
  }
  return out;
}

NameMatch nameMatch(const STACK_OF(X509) & chain, const std::string& name) {
  if (sk_X509_num(&chain) == 0 || name.empty()) return NameUnchecked;
  X509* leaf = sk_X509_value(&chain, 0);
  if (covers(leaf, name, kHostFlags | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT)) return NameCovered;
  bool hasAltNames = X509_get_ext_by_NID(leaf, NID_subject_alt_name, -1) >= 0;
  bool hasCommonName = X509_NAME_get_index_by_NID(X509_get_subject_name(leaf), NID_commonName, -1) >= 0;
  if (hasAltNames || !hasCommonName) return NameNotCovered;
  // Without a subjectAltName the library's check reads the common name as the one DNS name.
  return covers(leaf, name, kHostFlags) ? NameInCommonNameOnly : NameNotCovered;
}

}  // namespace lv::handshake::live
