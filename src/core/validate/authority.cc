// Rules of the signing-authority body: a claim of interception travels with its evidence.
#include <fmt/format.h>

#include "base/text.h"
#include "core/report/words.h"
#include "core/validate/rules.h"

namespace lv::validate {
namespace {

using report::SigningAuthority;

// g++ 12 at -O2 cannot bound what std::string::replace copies in this loop and reports a false overflow.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
std::string ReplaceAll(std::string s, std::string_view what, std::string_view with) {
  if (what.empty()) return s;  // nothing to take out, and no end to taking it
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) {
    s.replace(at, what.size(), with);
  }
  return s;
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic pop
#endif

std::optional<std::string> FieldsBreach(const SigningAuthority& b) {
  if (b.issuer.empty())
    return "names no issuer, and RFC 5280 section 4.1.2.4 forbids a certificate with an empty one";
  if (b.leaf_fingerprint.empty())
    return "carries no fingerprint, so the claim it makes could not be checked against anybody else's tools";
  if (!b.held_by.Valid())
    return fmt::format("says the signer is held by {}, which is outside the registry",
                       text::Quote(b.held_by.String()));
  if (!b.trusting_stores)
    return "leaves the trusting stores unset, and an empty list is an answer while a missing one is not";
  if (!b.refusing_stores)
    return "leaves the refusing stores unset, and an empty list is an answer while a missing one is not";
  if (b.caveat.empty())
    return "carries no caveat, and a claim of this sort travels with what it does not settle or it does not travel";
  return {};
}

// The issuer's own name is not a claim: an organisation may well call itself "Intercept Ltd".
std::optional<std::string> AccusationBreach(const SigningAuthority& b, const std::string& summary) {
  if (b.inspection) {
    if (b.inspection->product.empty())
      return "names an inspection product with no name, so the one fact that would make the sentence sayable is missing";
    if (b.inspection->matched_attribute.empty())
      return "names an inspection product without saying which part of the issuer carried the name, and a claim of this sort travels with what it rests on or it does not travel";
    return {};
  }
  const std::string claims =
      ReplaceAll(report::Lower(summary), report::Lower(b.issuer), " ") + " " + b.caveat;
  for (std::string_view word : report::kAccusingWords) {
    if (report::ContainsWordStem(claims, word))
      return fmt::format(
          "says {} while naming no inspection product, and every other field here has the same value for a middlebox and for an organisation's own authority",
          text::Quote(word));
  }
  return {};
}

std::optional<std::string> HoldingBreach(const SigningAuthority& b) {
  const bool trusting = !b.trusting_stores->empty(), refusing = !b.refusing_stores->empty();
  if (b.held_by == report::kHeldByNoStores && (trusting || !refusing))
    return "says no store holds the signer while naming a store that does";
  if (b.held_by == report::kHeldByAllStores && (!trusting || refusing))
    return "says every store holds the signer while naming a store that refused it";
  if (b.held_by == report::kHeldBySomeStores && (!trusting || !refusing))
    return "says some stores hold the signer and some do not, and does not name both sides";
  return {};
}

}  // namespace

std::optional<std::string> AuthorityBreach(const SigningAuthority& b, const std::string& summary) {
  if (auto s = FieldsBreach(b)) return s;
  if (auto s = AccusationBreach(b, summary)) return s;
  return HoldingBreach(b);
}

}  // namespace lv::validate
