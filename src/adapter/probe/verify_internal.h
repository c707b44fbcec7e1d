// The verifier's steps, shared by the plain and the strict judgement.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "adapter/probe/verify.h"

namespace lv::probe {

using certfacts::X509Ptr;
using Chain = std::vector<const X509*>;

// What verifying left for the strict check.
struct Verified {
  std::vector<Chain> chains;       // every chain from the leaf to an anchor, roots before intermediates
  std::vector<X509Ptr> store;      // every certificate parsed from the anchor list
  std::vector<X509Ptr> presented;  // the presented certificates that parse, leaf first
  time_t at = 0;                   // the time judged at
  // Why an unread certificate of the list could end the chain; absent when none could.
  std::optional<std::string> unreadable;
};

// Whether parent issued child the way OpenSSL matches an issuer, and is valid at the time.
bool Issued(const X509* child, const X509* parent);
bool TimeValid(const X509* x, time_t at);

// The store without a verdict, for the reason given.
void Unassessed(report::TrustStore& s, std::string why);

// A refusing store with unread certificates that could end the chain is not assessed; one whose
// unread certificates cannot is refused with none counted.
void Overturn(report::TrustStore& store, const Verified& v);

// A certificate read from DER as certfacts reads it; each distinct DER is read once per process and
// the handles returned share that reading.
Result<X509Ptr> CertificateOf(const Bytes& der);

// Fills the verdict fields; the chains are only built when the store trusts the chain.
Verified Verify(report::TrustStore& store, std::string_view anchors_pem, const std::vector<Bytes>& chain,
                report::Instant now, bool self_signed_only);

// The rule a chain breaks first: nullopt when clean; otherwise a breach (undetermined false) or a
// reason the answer cannot be told (undetermined true).
struct Breach {
  std::string text;
  bool undetermined = false;
};
std::optional<Breach> FirstBreach(const Chain& chain);

// A distinguished name folded for comparison: attribute types and values with white space
// collapsed and ASCII letters lower-cased; nullopt when the name cannot be folded.
std::optional<std::string> Folded(const X509_NAME* name);

}  // namespace lv::probe
