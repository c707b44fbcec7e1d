/*
 * Turns the result of one Windows chain build into a verdict on a store row: trusted, refused with
 * a failure kind, or left open with a sentence saying why. Judge reads the build's status word
 * first and parses certificates only when the status says an anchor is missing. It then weighs the
 * root program list, and any fetch address in the certificate Windows placed last, to decide
 * whether Windows could still fetch a root this program never sees. Refuse and Open each reset the
 * fields the other sets, so a row carries one outcome.
 */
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
const char* k_listed_issuer = "the issuer this chain needs is on this machine's copy of Microsoft's root program list and is not installed yet - Windows fetches such a root when it first needs one and this program does not, so whether this store would trust the chain is undetermined";
const char* k_listed_root = "the root the server sent is on this machine's copy of Microsoft's root program list and is not installed yet - Windows fetches such a root when it first needs one and this program does not, so whether this store would trust the chain is undetermined";
const char* k_fetchable = "the server did not send the issuer and the certificate names an address to fetch it from - Windows would try that address and this program does not connect where a server points, so whether this store would trust the chain is undetermined";
const char* k_no_chain = "Windows returned no chain to inspect, so what this store makes of it is undetermined";
// clang-format on

using certfacts::X509Ptr;

void Refuse(report::TrustStore& s, const report::TrustFailure& failure) {
  s.trusts_presented_chain = false;
  s.trust_failure = failure;
  s.not_assessed.clear();
}

void Open(report::TrustStore& s, std::string why) {
  s.trusts_presented_chain.reset();
  s.trust_failure = {};
  s.not_assessed = std::move(why);
}

// Reports on the first element flagged out of time: a notBefore after now means not yet valid, and
// anything else means expired. An element that will not parse, or no flagged element at all, gives
// the generic failure.
report::TrustFailure TimeFailure(const Built& b, report::Instant now) {
  for (const auto& e : b.elements) {
    if (!(e.status & kNotTimeValid)) continue;
    auto x = certfacts::ParseCertificate(e.der);
    if (!x) return report::kFailureOther;
    time_t at = std::chrono::system_clock::to_time_t(now);
    return X509_cmp_time(X509_get0_notBefore(x->get()), &at) > 0 ? report::kFailureNotYetValid
                                                                 : report::kFailureExpired;
  }
  return report::kFailureOther;
}

// The list names a certificate's issuer by its authority key identifier or the MD5 of its issuer name.
bool NamesIssuerOf(const ProgramList& list, const X509* x) {
  int crit = 0;
  auto* akid =
      static_cast<AUTHORITY_KEYID*>(X509_get_ext_d2i(x, NID_authority_key_identifier, &crit, nullptr));
  // A key identifier match settles it. Without one, or without the extension, the issuer name
  // digest is tried.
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
  unsigned int md_len = 0;
  // Hex of the MD5 of the issuer name's DER is the form in which Add stores name entries.
  EVP_Digest(raw, len, md, &md_len, EVP_md5(), nullptr);
  return list.names.contains(probe::der::Hex({md, md_len}));
}

bool NamesFetchAddress(const X509* x) {
  int crit = 0;
  auto* aia = static_cast<AUTHORITY_INFO_ACCESS*>(X509_get_ext_d2i(x, NID_info_access, &crit, nullptr));
  if (!aia) return false;
  bool fetch = false;
  for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(aia); ++i) {
    // Only a caIssuers entry counts; other access methods do not name an issuer to fetch.
    if (OBJ_obj2nid(sk_ACCESS_DESCRIPTION_value(aia, i)->method) == NID_ad_ca_issuers) fetch = true;
  }
  AUTHORITY_INFO_ACCESS_free(aia);
  return fetch;
}

// Reached when no placed certificate leads to a listed or fetchable issuer. The row is refused as
// unknown authority only if the list is readable, dated and fresh.
void AbsentEverywhere(report::TrustStore& s, const ProgramList& list, report::Instant now) {
  if (auto reason = CannotRuleOut(list, now)) {
    return Open(s, "this store holds no root for this chain, but " + *reason +
                       ", so whether Windows would fetch one is undetermined");
  }
  Refuse(s, report::kFailureUnknownAuthority);
}

}  // namespace

void Judge(report::TrustStore& s, const Built& b, const ProgramList& list, report::Instant now) {
  if (b.status == 0) {
    s.trusts_presented_chain = true;
    s.trust_failure = {};
    s.not_assessed.clear();
    return;
  }
  // Time is checked before the other refusal bits, so a chain with both reports its time failure.
  if (b.status & kNotTimeValid) return Refuse(s, TimeFailure(b, now));
  if (b.status & kRefusalMask) return Refuse(s, report::kFailureOther);
  // Any bit outside the missing-anchor mask that is still set here is unclassified. For example, 2
  // | kUntrustedRoot prints as 0x00000022 and is left open rather than refused.
  if (b.status & ~kMissingAnchorMask) {
    return Open(
        s,
        fmt::format(
            "Windows reported a chain status this program does not classify (0x{:08X}), so what this store makes of the chain is undetermined",
            b.status));
  }
  if (b.elements.empty()) return Open(s, k_no_chain);
  // Every placed certificate must parse before any list lookup, because one unreadable element
  // leaves the whole row open.
  std::vector<X509Ptr> placed;
  for (const auto& e : b.elements) {
    auto x = certfacts::ParseCertificate(e.der);
    if (!x) {
      return Open(
          s,
          fmt::format(
              "a certificate Windows placed in the chain could not be parsed ({}), so whether its issuer could be fetched is undetermined",
              x.error().Text()));
    }
    placed.push_back(std::move(*x));
  }
  bool list_read = !list.unreadable;
  bool issuer_listed = list_read && std::any_of(placed.begin(), placed.end(), [&](const X509Ptr& x) {
                         return NamesIssuerOf(list, x.get());
                       });
  // With a partial chain the last placed certificate is the one whose issuer is missing, so its
  // fetch address is the one Windows would follow.
  if (b.status & kPartialChain) {
    if (issuer_listed) return Open(s, k_listed_issuer);
    if (NamesFetchAddress(placed.back().get())) return Open(s, k_fetchable);
    return AbsentEverywhere(s, list, now);
  }
  // When the chain is complete but ends in an untrusted root, the root itself is looked up by
  // SHA-1 among the list's subjects, ahead of any issuer match.
  if (list_read && list.subjects.contains(certfacts::FingerprintSHA1(b.elements.back().der)))
    return Open(s, k_listed_root);
  if (issuer_listed) return Open(s, k_listed_issuer);
  AbsentEverywhere(s, list, now);
}

}  // namespace lv::systemstore
