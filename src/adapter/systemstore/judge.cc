#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>

#include <fmt/format.h>

#include "adapter/probe/der.h"
#include "adapter/systemstore/windows.h"
#include "tool/certfacts/digest.h"
#include "tool/certfacts/handle.h"

namespace lv::systemstore {
namespace {

// clang-format off
const char* kListedIssuer = "the issuer this chain needs is on this machine's copy of Microsoft's root program list and is not installed yet - Windows fetches such a root when it first needs one and this program does not, so whether this store would trust the chain is undetermined";
const char* kListedRoot = "the root the server sent is on this machine's copy of Microsoft's root program list and is not installed yet - Windows fetches such a root when it first needs one and this program does not, so whether this store would trust the chain is undetermined";
const char* kFetchable = "the server did not send the issuer and the certificate names an address to fetch it from - Windows would try that address and this program does not connect where a server points, so whether this store would trust the chain is undetermined";
const char* kNoChain = "Windows returned no chain to inspect, so what this store makes of it is undetermined";
// clang-format on

using certfacts::X509Ptr;

void refuse(report::TrustStore& s, const report::TrustFailure& failure) {
  s.TrustsPresentedChain = false;
  s.TrustFailure = failure;
  s.NotAssessed.clear();
}

void open(report::TrustStore& s, std::string why) {
  s.TrustsPresentedChain.reset();
  s.TrustFailure = {};
  s.NotAssessed = std::move(why);
}

report::TrustFailure timeFailure(const Built& b, report::Instant now) {
  for (const auto& e : b.elements) {
    if (!(e.status & kNotTimeValid)) continue;
    auto x = certfacts::ParseCertificate(e.der);
    if (!x) return report::FailureOther;
    time_t at = std::chrono::system_clock::to_time_t(now);
    return X509_cmp_time(X509_get0_notBefore(x->get()), &at) > 0 ? report::FailureNotYetValid
                                                                 : report::FailureExpired;
  }
  return report::FailureOther;
}

// The list names a certificate's issuer by its authority key identifier or the MD5 of its issuer name.
bool namesIssuerOf(const ProgramList& list, const X509* x) {
  int crit = 0;
  auto* akid =
      static_cast<AUTHORITY_KEYID*>(X509_get_ext_d2i(x, NID_authority_key_identifier, &crit, nullptr));
  if (akid) {
    bool known =
        akid->keyid &&
        list.keys.contains(probe::der::Hex(
            {ASN1_STRING_get0_data(akid->keyid), static_cast<std::size_t>(ASN1_STRING_length(akid->keyid))}));
    AUTHORITY_KEYID_free(akid);
    if (known) return true;
  }
  const unsigned char* raw = nullptr;
  size_t len = 0;
  X509_NAME_get0_der(X509_get_issuer_name(x), &raw, &len);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLen = 0;
  EVP_Digest(raw, len, md, &mdLen, EVP_md5(), nullptr);
  return list.names.contains(probe::der::Hex({md, mdLen}));
}

bool namesFetchAddress(const X509* x) {
  int crit = 0;
  auto* aia = static_cast<AUTHORITY_INFO_ACCESS*>(X509_get_ext_d2i(x, NID_info_access, &crit, nullptr));
  if (!aia) return false;
  bool fetch = false;
  for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(aia); ++i) {
    if (OBJ_obj2nid(sk_ACCESS_DESCRIPTION_value(aia, i)->method) == NID_ad_ca_issuers) fetch = true;
  }
  AUTHORITY_INFO_ACCESS_free(aia);
  return fetch;
}

void absentEverywhere(report::TrustStore& s, const ProgramList& list, report::Instant now) {
  if (auto reason = CannotRuleOut(list, now); !reason.empty()) {
    return open(s, "this store holds no root for this chain, but " + reason +
                       ", so whether Windows would fetch one is undetermined");
  }
  refuse(s, report::FailureUnknownAuthority);
}

}  // namespace

void Judge(report::TrustStore& s, const Built& b, const ProgramList& list, report::Instant now) {
  if (b.status == 0) {
    s.TrustsPresentedChain = true;
    s.TrustFailure = {};
    s.NotAssessed.clear();
    return;
  }
  if (b.status & kNotTimeValid) return refuse(s, timeFailure(b, now));
  if (b.status & kRefusalMask) return refuse(s, report::FailureOther);
  if (b.status & ~kMissingAnchorMask) {
    return open(s, fmt::format("Windows reported a chain status this program does not classify (0x{:08X}), "
                               "so what this store makes of the chain is undetermined",
                               b.status));
  }
  if (b.elements.empty()) return open(s, kNoChain);
  std::vector<X509Ptr> placed;
  for (const auto& e : b.elements) {
    auto x = certfacts::ParseCertificate(e.der);
    if (!x) {
      return open(s, fmt::format("a certificate Windows placed in the chain could not be parsed ({}), so "
                                 "whether its issuer could be fetched is undetermined",
                                 x.error().Text()));
    }
    placed.push_back(std::move(*x));
  }
  bool listRead = list.unreadable.empty();
  bool issuerListed = listRead && std::any_of(placed.begin(), placed.end(),
                                              [&](const X509Ptr& x) { return namesIssuerOf(list, x.get()); });
  if (b.status & kPartialChain) {
    if (issuerListed) return open(s, kListedIssuer);
    if (namesFetchAddress(placed.back().get())) return open(s, kFetchable);
    return absentEverywhere(s, list, now);
  }
  if (listRead && list.subjects.contains(certfacts::FingerprintSHA1(b.elements.back().der)))
    return open(s, kListedRoot);
  if (issuerListed) return open(s, kListedIssuer);
  absentEverywhere(s, list, now);
}

}  // namespace lv::systemstore
