/*
 * Builds the signing-authority finding: which stores hold an anchor for the leaf's issuer and
 * which refuse it, with a caveat. When the issuer's distinguished name names a known TLS
 * inspection product, it adds an interception note. Rows are keyed so that stores reading the same
 * file or deferring to the same store count once, and a deferring row is labelled by the store it
 * defers to. SplitDistinguishedName and MatchInspection parse the issuer text and match it against
 * the product list.
 */
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "core/report/words.h"
#include "core/trust/internal.h"

namespace lv::trust {
namespace {

// clang-format off
std::string CaveatFor(const report::AnchorHolding& held) {
  // Picks a caveat by how widely the anchor is held; any holding other than all or some stores
  // gets the no-stores text.
  if (held == report::kHeldByAllStores) return "this is what an ordinary publicly trusted authority looks like from here, and it is also what a private authority looks like once it has been deployed everywhere on a machine";
  if (held == report::kHeldBySomeStores) return "TLS inspection looks exactly like this, so does an organisation's own certificate authority and so does a public authority some of these stores do not carry yet, and this program cannot tell those three apart from one connection - the issuer and the fingerprint beside this line are what somebody who can tell them apart would need";
  return "no store assessed here accepts this signer, so this is not a question of one runtime being configured differently from another - a store this program does not read, a browser's own among them, is not covered by that";
}
// Replaces the holding caveat when the issuer matches an inspection product.
const char* k_inspection_caveat = "this name comes from a list this program carries, with a source beside every entry - it rests on the NAME in the issuer rather than on anything measured about this network, and an organisation is free to call its own authority anything at all, so the fingerprint above is what somebody checking this would compare";
// clang-format on

std::string Trim(std::string s) {
  // Only spaces are trimmed, not tabs; an all-space string gives an empty result.
  auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

const char kNul = '\0';

std::string RefKey(const std::string& runtime, const std::string& instance) {
  // The NUL separator keeps runtime and instance from running together, so ("ab","c") and
  // ("a","bc") give different keys.
  return runtime + kNul + instance;
}

// The key by which two rows are the same store.
std::string KeyOf(const report::TrustStore& s, const std::vector<Row>& rows) {
  // A deferring row takes the key of the non-deferring row it names, worked out in turn. If no
  // such row is present, the key is built from the reference itself.
  if (s.defers_to) {
    for (const auto& r : rows) {
      if (!r.store.defers_to && r.store.runtime == s.defers_to->runtime &&
          r.store.instance == s.defers_to->instance) {
        return KeyOf(r.store, rows);
      }
    }
    return RefKey(s.defers_to->runtime, s.defers_to->instance);
  }
  // A file path takes precedence, so two runtimes reading one bundle share a key. A python row in
  // system form is keyed as the CurrentUser system-store.
  if (!s.store_path.empty()) return s.store_path;
  if (s.runtime == "python" && s.store_form == report::kFormSystem)
    return RefKey("system-store", "CurrentUser");
  return RefKey(s.runtime, s.instance);
}

std::string LabelOf(const report::TrustStore& s) {
  // Trim removes the trailing space left when the instance is empty.
  if (s.defers_to) return Trim(s.defers_to->runtime + " " + s.defers_to->instance);
  return Trim(s.runtime + " " + s.instance);
}

}  // namespace

// Splits on unescaped commas, a backslash keeping the next character as written, then keeps parts
// with a non-empty type and value around the first '='. Example: "CN=a\,b, O=X" gives (CN, "a,b")
// and (O, X).
std::vector<std::pair<std::string, std::string>> SplitDistinguishedName(const std::string& dn) {
  std::vector<std::string> parts{""};
  for (std::size_t i = 0; i < dn.size(); ++i) {
    if (dn[i] == '\\' && i + 1 < dn.size()) {
      parts.back() += dn[++i];
    } else if (dn[i] == '\\') {
      // A trailing backslash escapes nothing and is dropped.
    } else if (dn[i] == ',') {
      parts.emplace_back();
    } else {
      parts.back() += dn[i];
    }
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& p : parts) {
    auto eq = p.find('=');
    // Parts without '=' are dropped; a value may itself contain '=', since only the first one
    // splits.
    if (eq == std::string::npos) continue;
    auto type = Trim(p.substr(0, eq)), value = Trim(p.substr(eq + 1));
    if (type.empty() || value.empty()) continue;
    out.emplace_back(std::move(type), std::move(value));
  }
  return out;
}

// The first product with any matching attribute is returned, so product order decides. The
// attribute type is compared case-insensitively, and the value must contain the product's match as
// a word according to report::ContainsWord.
const InspectionProduct* MatchInspection(const std::string& issuer) {
  auto attributes = SplitDistinguishedName(issuer);
  for (const auto& product : InspectionProducts()) {
    for (const auto& [type, value] : attributes) {
      if (report::Lower(type) == report::Lower(product.attribute) &&
          report::ContainsWord(value, product.match)) {
        return &product;
      }
    }
  }
  return nullptr;
}

std::optional<report::Finding> AuthorityOf(const std::optional<report::Certificate>& leaf,
                                           const std::vector<Row>& rows) {
  // Without an issuer and a fingerprint there is nothing to name, so no finding is made.
  if (!leaf || leaf->issuer.empty() || leaf->fingerprint_sh_a256.empty()) return std::nullopt;
  std::vector<std::string> trusting, refusing;
  std::set<std::string> seen;
  for (const auto& r : rows) {
    const auto& s = r.store;
    bool trusts = s.trusts_presented_chain == true;
    // Only a refusal for an unknown authority counts as refusing. A store refusing for another
    // reason, such as expiry, or giving no answer is left out.
    bool refuses = s.trusts_presented_chain == false && s.trust_failure == report::kFailureUnknownAuthority;
    if (!trusts && !refuses) continue;
    // The first row with a given key decides its label and side; later rows with the same key are
    // skipped.
    if (!seen.insert(KeyOf(s, rows)).second) continue;
    (trusts ? trusting : refusing).push_back(LabelOf(s));
  }
  // No finding is made when no store counted on either side.
  if (trusting.empty() && refusing.empty()) return std::nullopt;

  report::SigningAuthority a;
  a.issuer = leaf->issuer;
  a.leaf_fingerprint = leaf->fingerprint_sh_a256;
  // Example: 3 trusting and 1 refusing gives some stores, while 0 trusting and 2 refusing gives no
  // stores.
  a.held_by = refusing.empty()   ? report::kHeldByAllStores
              : trusting.empty() ? report::kHeldByNoStores
                                 : report::kHeldBySomeStores;
  a.caveat = CaveatFor(a.held_by);
  std::string signed_phrase =
      leaf->issuer + " signed this certificate" + (leaf->self_signed ? " itself" : "");
  std::string summary;
  if (a.held_by == report::kHeldByNoStores) {
    summary = fmt::format("{}, and none of the {} store(s) assessed here holds an anchor for it",
                          signed_phrase, refusing.size());
  } else if (a.held_by == report::kHeldByAllStores) {
    summary = fmt::format("{}, and all {} store(s) assessed here hold an anchor for it", signed_phrase,
                          trusting.size());
  } else {
    summary = fmt::format("{}, and {} store(s) assessed here hold an anchor for it and {} do not",
                          signed_phrase, trusting.size(), refusing.size());
  }
  // A matching inspection product overrides the caveat and extends the summary.
  if (const auto* product = MatchInspection(leaf->issuer)) {
    a.inspection = report::Inspection{product->product, product->attribute};
    a.caveat = k_inspection_caveat;
    summary = fmt::format(
        "{} - and that issuer names {}, a TLS inspection product, so this connection is being intercepted and re-signed between here and the server",
        summary, product->product);
  }
  a.trusting_stores = std::move(trusting);
  a.refusing_stores = std::move(refusing);

  report::Finding f;
  f.kind = report::kKindSigningAuthority;
  f.source = report::kSourceDetected;
  f.summary = std::move(summary);
  f.signing_authority = std::move(a);
  return f;
}

}  // namespace lv::trust
