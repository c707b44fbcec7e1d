/*
 * Grades a decoded certificate request against what a public authority and OpenSSL accept, one
 * Check per rule. Checks always runs the signature and key size checks. It runs the key type,
 * subject alternative name, name spelling and common name checks only when r.tls is set. It then
 * adds the challenge password check, an optional private key check built from the skipped input
 * blocks, and the version check, and sorts the list by a fixed id order. Signature is the only
 * check that writes outside its result: it records in valid whether the request's own key verified
 * it. NameProblem judges one DNS name and is also used by Names.
 */
#include <openssl/err.h>

#include <fmt/format.h>

#include "base/text.h"
#include "tool/certfacts/address.h"
#include "tool/certfacts/signature.h"
#include "tool/csr/checks.h"
#include "tool/prose/prose.h"

namespace lv::csr {
namespace {

using status::Status;
using toolkit::Check;

// Citation suffixes for messages. kBR6 and kBR743 start with a space so they can follow a word
// directly; kBR7 has none because every caller ends its text with a space.
constexpr std::string_view kBR6 = " (CA/Browser Forum Baseline Requirements 6.1.5).";
constexpr std::string_view kBR7 = "(CA/Browser Forum Baseline Requirements 7.1.2.7.12).";
constexpr std::string_view kBR743 = " (CA/Browser Forum Baseline Requirements 7.1.4.3).";

// The order of tests matters. MD2 and MD5 fail before any verification. An RSA key under 1024 bits
// or an uncheckable key gives UNKNOWN without verifying, which leaves valid empty. Example: a
// SHA1-RSA request whose key verifies gets valid = true and then WARN from the weak branch.
Check Signature(const Request& r, std::optional<bool>& valid) {
  auto weak = certfacts::WeakSignature(r.signature);
  if (weak && *weak == status::kFail) {
    return {
        "signature", status::kFail,
        fmt::format(
            "The request is signed with {}, which OpenSSL's X.509 verifier refuses to check and Let's Encrypt refuses in a request.",
            r.signature)};
  }
  // The size must be above zero, so a zero size is never taken as a small key.
  if (r.key.algorithm == "RSA" && r.rsa_bits > 0 && r.rsa_bits < 1024) {
    return {
        "signature", status::kUnknown,
        fmt::format(
            "OpenSSL's RSA implementation does not compute with a key under 1024 bits, and the request's has {} - the signature is not checked.",
            r.rsa_bits)};
  }
  if (!r.checkable) {
    return {
        "signature", status::kUnknown,
        fmt::format(
            "The request's RSA key has {} bits, more than the {} this program checks a signature with (OpenSSL's largest) - the signature is not checked.",
            r.rsa_bits, certfacts::kMaxCheckableRSABits)};
  }
  // A missing key is mapped to -1 so that it joins the negative error results of X509_REQ_verify.
  // That call returns 1 on a match and 0 on a mismatch.
  EVP_PKEY* key = X509_REQ_get0_pubkey(r.req.get());
  int ok = key ? X509_REQ_verify(r.req.get(), key) : -1;
  // Verification can leave errors queued in OpenSSL. Clearing them here keeps them out of later
  // OpenSSL calls.
  ERR_clear_error();
  if (ok < 0) {
    return {
        "signature", status::kUnknown,
        fmt::format(
            "This program's X.509 library does not check a signature made with {} and a key of {} - the signature is not checked.",
            r.signature, r.key.Words())};
  }
  // valid is written only here, after verification really ran, so it is true or false only when ok
  // is 1 or 0.
  valid = ok == 1;
  if (ok == 0) {
    return {
        "signature", status::kFail,
        "The request's own key does not verify its signature, so the request was changed after it was signed, or is damaged - a request is signed with the key it carries so that it cannot be changed (RFC 2986 section 3), and an authority that checks the signature refuses it."};
  }
  // weak can only be WARN here, because a FAIL result returned at the top.
  if (weak) {
    return {
        "signature", status::kWarn,
        fmt::format(
            "The request's own key verifies its signature, but the signature is {} - Let's Encrypt refuses a request signed with SHA-1.",
            r.signature)};
  }
  return {
      "signature", status::kPass,
      "The request's own key verifies its signature, so the request is as the holder of that key signed it."};
}

// RSAKeyStatus grades the key and reports its size. FAIL gets OpenSSL's 1024-bit wording, and any
// other status that is not PASS gets the authority's 2048-bit wording.
Check KeySize(const Request& r) {
  auto grade = certfacts::RSAKeyStatus(X509_REQ_get0_pubkey(r.req.get()));
  ERR_clear_error();
  if (grade.status == status::kPass)
    return {"key_size", status::kPass, "No RSA key is shorter than 2048 bits."};
  std::string words =
      grade.status == status::kFail
          ? "OpenSSL refuses an RSA key under 1024 bits in every chain it verifies, at every security level above 0."
          : "a public authority issues no RSA key under 2048 bits (CA/Browser Forum Baseline Requirements 6.1.5).";
  return {"key_size", grade.status,
          fmt::format("The request has an RSA key of {} bits - {}", grade.bits, words)};
}

// An unreadable key gives UNKNOWN and shows its algorithm identifier. An ECDSA key passes only on
// P-256, P-384 or P-521, and an absent curve becomes an empty string that warns. An RSA key warns
// only when its size is known and not a multiple of 8: 2047 % 8 = 7 gives WARN, while an unknown
// size passes. Any other algorithm, such as Ed25519, warns.
Check KeyType(const Request& r) {
  const auto& k = r.key;
  if (!r.key_read) {
    return {
        "key_type", status::kUnknown,
        fmt::format(
            "This program's X.509 library does not read the request's key, unknown ({}), so its kind is not judged.",
            r.key_oid)};
  }
  if (k.algorithm == "ECDSA") {
    std::string curve = k.curve.value_or("");
    if (curve == "P-256" || curve == "P-384" || curve == "P-521") {
      return {"key_type", status::kPass,
              fmt::format("The key is ECDSA on {}, a kind a public authority issues for{}", curve, kBR6)};
    }
    return {
        "key_type", status::kWarn,
        fmt::format(
            "The request's ECDSA key is on {} - a public authority issues an ECDSA key only on P-256, P-384 or P-521{}",
            curve, kBR6)};
  }
  if (k.algorithm == "RSA") {
    if (k.bits && *k.bits % 8 != 0) {
      return {
          "key_type", status::kWarn,
          fmt::format(
              "The request's RSA key has {} bits, not a multiple of 8 - a public authority issues an RSA key only when its size is{}",
              *k.bits, kBR6)};
    }
    return {
        "key_type", status::kPass,
        "The key is RSA, a kind a public authority issues for (CA/Browser Forum Baseline Requirements 6.1.5)."};
  }
  return {
      "key_type", status::kWarn,
      fmt::format(
          "The request's key is {} - a public authority issues TLS certificates only for RSA and ECDSA keys{}",
          k.Words(), kBR6)};
}

// With no extension at all, an msExtReq attribute that holds a subject alternative name makes the
// result UNKNOWN instead of WARN. An extension with only e-mail addresses or URIs still warns,
// because a client matches only host names and addresses.
Check SubjectAltName(const Request& r) {
  const auto& n = r.asked.names;
  if (!n.present) {
    if (r.attrs.ms_names) {
      return {
          "subject_alt_name", status::kUnknown,
          "The request carries its names in Microsoft's older extension request (msExtReq), which this program's X.509 library does not read, so they are not judged."};
    }
    return {
        "subject_alt_name", status::kWarn,
        "The request asks for no subject alternative name, so unless the authority adds names itself the certificate has none a client matches: those names are the ones a client matches (RFC 6125 section 6.4.4), Chrome since version 58 ignores the common name, as OpenSSL's TLS client does when it is told never to check the subject, and a public authority puts them in every certificate (CA/Browser Forum Baseline Requirements 7.1.2.7.12)."};
  }
  if (n.dns.empty() && n.ips.empty()) {
    return {
        "subject_alt_name", status::kWarn,
        "The request's subject alternative name has no host name and no address in it, so a client matching a host name finds nothing to match - a public authority requires one " +
            std::string(kBR7)};
  }
  std::vector<std::string> all = n.dns;
  all.insert(all.end(), n.ips.begin(), n.ips.end());
  // DNS names come first, then addresses, capped at five by prose::Capped.
  return {"subject_alt_name", status::kPass, fmt::format("The request asks for {}.", prose::Capped(all, 5))};
}

// Returns nothing when the extension lists no name of any kind. Each badly spelled DNS name
// becomes a clause of the form "name (problem)", and e-mail addresses and URIs share one counted
// clause. Any clause makes the result WARN.
std::optional<Check> Names(const Request& r) {
  const auto& n = r.asked.names;
  if (n.dns.empty() && n.ips.empty() && n.emails.empty() && n.uris.empty()) return std::nullopt;
  std::vector<std::string> clauses;
  for (const auto& d : n.dns) {
    if (auto p = NameProblem(d)) clauses.push_back(fmt::format("{} ({})", d, *p));
  }
  std::vector<std::string> others;
  if (!n.emails.empty())
    others.push_back(prose::Count(static_cast<std::int64_t>(n.emails.size()), "e-mail address"));
  if (!n.uris.empty()) others.push_back(prose::Count(static_cast<std::int64_t>(n.uris.size()), "URI"));
  if (!others.empty()) {
    clauses.push_back(fmt::format(
        "{}, which a public authority does not put in a TLS certificate and Let's Encrypt refuses in a request",
        prose::Joined(others)));
  }
  if (!clauses.empty()) {
    return Check{"names", status::kWarn,
                 fmt::format("The request asks for {} - a public authority does not issue for such a name {}",
                             prose::Capped(clauses, 5), kBR7)};
  }
  // Reaching this point means no clause was made, so every DNS name passed NameProblem.
  if (!n.dns.empty()) {
    return Check{
        "names", status::kPass,
        "Every host name is spelled as a public authority requires: labels of letters, digits and hyphens, a wildcard only as the whole first label, more than one label, no dot at the end (CA/Browser Forum Baseline Requirements 7.1.2.7.12)."};
  }
  // Only addresses remain here: with no names at all the function returned at the top, and any
  // e-mail or URI produced a clause.
  return Check{
      "names", status::kPass,
      "The request asks for addresses only, which a public authority may issue for " + std::string(kBR7)};
}

std::optional<Check> CommonName(const Request& r) {
  const auto& n = r.asked.names;
  if (n.dns.empty() && n.ips.empty()) return std::nullopt;
  if (r.common_names.size() > 1) {
    return Check{
        "common_name", status::kWarn,
        fmt::format(
            "The request's subject has {} common names - a public authority's certificate has at most one{}",
            r.common_names.size(), kBR743)};
  }
  if (r.common_names.empty()) {
    return Check{
        "common_name", status::kPass,
        "The subject has no common name - the names are in the subject alternative name, where a client looks."};
  }
  const std::string& cn = r.common_names.front();
  bool listed = false;
  // The loops do not stop at the first match; the |= only gathers whether any entry matched.
  for (const auto& d : n.dns) listed |= text::EqualFoldASCII(d, cn);
  for (const auto& ip : n.ips) listed |= ip == cn;
  if (listed) {
    return Check{"common_name", status::kPass,
                 fmt::format("The common name {} is one of the names the request asks for.", cn)};
  }
  return Check{
      "common_name", status::kWarn,
      fmt::format(
          "The common name {} is not one of the names in the subject alternative name, so a client never matches it - a public authority's certificate carries a common name only when it is one of them{}",
          cn, kBR743)};
}

// Readability is tested first because readable is false when some attribute's identifier could not
// be read, and that attribute could be the password.
Check ChallengePassword(const Request& r) {
  if (!r.attrs.readable) {
    return {
        "challenge_password", status::kUnknown,
        "Not every attribute of the request could be read, so whether it carries a challenge password is not known."};
  }
  if (r.attrs.password) {
    return {
        "challenge_password", status::kWarn,
        "The request carries a challenge password (RFC 2985 section 5.4.1). It was not read and is not shown here - it travels in the request as written, so anyone who has this file can read it, and the file should not be handed around."};
  }
  return {"challenge_password", status::kPass, "The request carries no challenge password."};
}

// Any version other than 0 warns and shows the number.
Check Version(const Request& r) {
  if (r.version == 0) {
    return {"version", status::kPass,
            "The request's version field is 0, as PKCS #10 defines (RFC 2986 section 4.1)."};
  }
  return {
      "version", status::kWarn,
      fmt::format("The request's version field is {}, and PKCS #10 defines only 0 (RFC 2986 section 4.1).",
                  r.version)};
}

}  // namespace

std::optional<std::string> NameProblem(std::string_view name) {
  if (certfacts::IsAddressText(std::string(name)))
    return "an address written as a host name - a client matches an address only against an address entry";
  if (name.ends_with('.')) return "a dot at the end";
  // Only a leading "*." is set aside, so any star left anywhere in the rest fails.
  // "*.*.example.com" leaves "*.example.com" and is refused.
  std::string_view rest = name.starts_with("*.") ? name.substr(2) : name;
  if (rest.find('*') != std::string_view::npos) return "a wildcard that is not the whole first label";
  // The length rule comes before the single-label rule, so 254 letters with no dot report the
  // length.
  if (name.size() > 253) return "longer than 253 characters";
  // An empty name passes this rule and then fails in the loop with "an empty label".
  if (name.find('.') == std::string_view::npos && !name.empty()) {
    return "a single label, a name inside a network that a public authority cannot check";
  }
  // Walks the labels from one dot to the next. The last label runs to the end of the name.
  std::size_t start = 0;
  for (;;) {
    auto dot = name.find('.', start);
    std::string_view label =
        name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty()) return "an empty label";
    if (label.size() > 63) return "a label longer than 63 characters";
    // Only a first label that is exactly "*" skips the character rules.
    if (label != "*" || start != 0) {
      if (label.find('_') != std::string_view::npos) return "an underscore";
      // The cast to unsigned char keeps isalnum defined for bytes above 0x7F. Such bytes,
      // including UTF-8 like "café", are refused by the next test with the same message.
      for (char c : label) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' &&
            static_cast<unsigned char>(c) < 0x80) {
          return "a character other than a letter, a digit or a hyphen";
        }
        if (static_cast<unsigned char>(c) >= 0x80)
          return "a character other than a letter, a digit or a hyphen";
      }
      if (label.front() == '-' || label.back() == '-') return "a hyphen at the start or the end of a label";
      // Example: in "ab--cd", label.substr(2, 2) is "--" and the first two characters are not
      // "xn", so the name is refused. "XN--bcher-kva" passes because the case is folded.
      if (label.size() >= 4 && label.substr(2, 2) == "--" &&
          !text::EqualFoldASCII(label.substr(0, 2), "xn")) {
        return "two hyphens in the third and fourth places, which only an xn-- label may have";
      }
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return std::nullopt;
}

// Signature is built first, so valid is already set when the caller goes on to build data and the
// view from it. kOrder lists every id these checks use, in display order, and is handed to
// toolkit::SortChecks.
std::vector<Check> Checks(const Request& r, std::optional<bool>& valid) {
  std::vector<Check> out{Signature(r, valid), KeySize(r)};
  if (r.tls) {
    out.push_back(KeyType(r));
    out.push_back(SubjectAltName(r));
    if (auto c = Names(r)) out.push_back(*c);
    if (auto c = CommonName(r)) out.push_back(*c);
  }
  out.push_back(ChallengePassword(r));
  // derinput::PrivateKeyCheck looks at the blocks the reader skipped and may add one check, whose
  // id "private_key" appears in kOrder.
  if (auto c = derinput::PrivateKeyCheck(r.skipped)) out.push_back(*c);
  out.push_back(Version(r));
  static constexpr std::string_view kOrder[] = {"signature",          "key_size",    "key_type",
                                                "subject_alt_name",   "names",       "common_name",
                                                "challenge_password", "private_key", "version"};
  return toolkit::SortChecks(out, kOrder);
}

}  // namespace lv::csr
