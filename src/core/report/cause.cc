/*
 * Picks the one sentence that explains a failed run by walking layer results in a fixed order of
 * preference: a failed L1, then L3, then an L5 failure whose signing authority names an inspection
 * product, then L4, then the rest of L5, and finally the first failing layer in registry order.
 * Each step looks only at the first row with its layer ID, and it decides as soon as that row
 * failed, even when it yields no text. L5 causes are built from signing-authority, trust-store and
 * L4 handshake bodies. An L2 proxy challenge adds a caveat to measurements taken on the direct
 * route.
 */
#include "core/report/cause.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace lv::report {
namespace {

// The first result with this ID, only when that one failed.
const LayerResult* FailedResult(std::span<const LayerResult> results, const layer::ID& id) {
  // Only the first row with the ID is examined, so a passing first row hides any later failing row
  // with the same ID.
  for (const auto& r : results) {
    if (r.id == id) return r.status == status::kFail ? &r : nullptr;
  }
  return nullptr;
}

// Callers dereference signing_authority on the result without checking it again, which is why the
// body is required here.
const Finding* FirstAuthority(const LayerResult& r) {
  for (const auto& f : FindingsOf(r)) {
    if (f.kind == kKindSigningAuthority && f.signing_authority && !f.summary.empty()) return &f;
  }
  return nullptr;
}

// A proxy_challenge finding at L2 means a proxy applies to this target.
bool ProxyApplies(std::span<const LayerResult> results) {
  // Every L2 row is scanned, whatever its status, and the challenge's body is not required.
  for (const auto& r : results) {
    if (r.id != layer::kL2) continue;
    for (const auto& f : FindingsOf(r)) {
      if (f.kind == kKindProxyChallenge) return true;
    }
  }
  return false;
}

// A measurement's detail as the cause; the direct route is not the one a proxied program takes.
std::optional<std::string> Directly(std::span<const LayerResult> results, std::string detail) {
  // An empty detail gives no cause, and Decided then names the layer with found false.
  if (detail.empty()) return std::nullopt;
  if (ProxyApplies(results)) {
    detail +=
        ", but that was measured on the direct route, and a proxy applies to this URL - a program set to use it goes through the proxy instead";
  }
  // The proxy clause is appended before EnsureFullStop, so the stop lands after the clause.
  return EnsureFullStop(Capitalise(std::move(detail)));
}

// Runtimes with a store that refused the chain for an unknown authority, in order of first row.
std::vector<std::string> RuntimesWithout(std::span<const Finding> findings) {
  // One tally per runtime, in first-seen order, found by linear search; it counts the runtime's
  // rows and the rows refused for an unknown authority.
  struct Tally {
    std::string runtime;
    int rows = 0, refusing = 0;
  };
  std::vector<Tally> tallies;
  for (const auto& f : findings) {
    if (f.kind != kKindTrustStore || !f.trust_store || f.trust_store->runtime.empty()) continue;
    const TrustStore& s = *f.trust_store;
    auto it =
        std::find_if(tallies.begin(), tallies.end(), [&](const Tally& t) { return t.runtime == s.runtime; });
    if (it == tallies.end()) it = tallies.insert(tallies.end(), Tally{s.runtime});
    ++it->rows;
    // A row whose trust is unset or true adds to rows only.
    if (s.trusts_presented_chain == false && s.trust_failure == kFailureUnknownAuthority) ++it->refusing;
  }
  std::vector<std::string> out;
  for (const auto& t : tallies) {
    if (t.refusing == 0) continue;
    // Example: python refusing 1 of 2 rows gives "python (1 of 2)", and node refusing its only row
    // gives "node". A runtime refused only for expiry has refusing 0 and is left out.
    out.push_back(t.refusing < t.rows ? fmt::format("{} ({} of {})", t.runtime, t.refusing, t.rows)
                                      : t.runtime);
  }
  return out;
}

std::string AuthorityCause(const LayerResult& trust, const Finding& authority) {
  std::string cause = EnsureFullStop(authority.summary);
  // Only an authority held by some stores gets the list of runtimes; any other holding returns the
  // summary alone.
  if (authority.signing_authority->held_by != kHeldBySomeStores) return cause;
  std::vector<std::string> without = RuntimesWithout(FindingsOf(trust));
  if (!without.empty()) cause += fmt::format(" Without it: {}.", fmt::join(without, ", "));
  return cause;
}

// The server withheld an intermediate that every assessed store would need to build a path.
std::optional<std::string> IssuerWithheld(std::span<const LayerResult> results, const LayerResult& trust) {
  // The first L4 row is used whatever its status, and its detail opens the sentence, so an empty
  // detail ends the search.
  const LayerResult* tls = nullptr;
  for (const auto& r : results) {
    if (r.id == layer::kL4) {
      tls = &r;
      break;
    }
  }
  if (tls == nullptr || tls->detail.empty()) return std::nullopt;
  const TLSHandshake* presented = nullptr;
  for (const auto& f : FindingsOf(*tls)) {
    if (f.kind == kKindTlsHandshake && f.tls_handshake && f.tls_handshake->chain &&
        !f.tls_handshake->chain->empty()) {
      presented = &*f.tls_handshake;
      break;
    }
  }
  // Only the first handshake with a non-empty chain is judged, and a complete chain rules out a
  // withheld issuer.
  if (presented == nullptr || presented->chain_complete) return std::nullopt;
  // Stores with unset trust are skipped. Any store that trusted the chain, or refused for
  // something other than an unknown authority, shows the missing intermediate is not the shared
  // cause.
  for (const auto& f : FindingsOf(trust)) {
    if (f.kind != kKindTrustStore || !f.trust_store || !f.trust_store->trusts_presented_chain) continue;
    // A store that trusts the chain built a path, whatever failure word it also carries.
    if (*f.trust_store->trusts_presented_chain || f.trust_store->trust_failure != kFailureUnknownAuthority)
      return std::nullopt;
  }
  const Finding* authority = FirstAuthority(trust);
  if (authority == nullptr) return std::nullopt;
  // The count is the length of the authority's refusing_stores, or 0 when that list is absent, not
  // the number of rows just checked.
  const auto& refusing = authority->signing_authority->refusing_stores;
  return fmt::format(
      "{}, and none of the {} store(s) assessed here built one - this is a fact about the server rather than about this machine",
      tls->detail, refusing ? refusing->size() : 0);
}

// The meaning of the one way every refusing store refused, when that way is not an unknown authority.
std::optional<std::string_view> SharedFailure(std::span<const Finding> findings) {
  // Counts how often the failure word differs from the previous refusing row's, starting from a
  // default-constructed word. Only rows whose trust is explicitly false are read.
  TrustFailure last;
  int changes = 0;
  for (const auto& f : findings) {
    if (f.kind != kKindTrustStore || !f.trust_store || f.trust_store->trusts_presented_chain != false)
      continue;
    if (f.trust_store->trust_failure != last) {
      last = f.trust_store->trust_failure;
      ++changes;
    }
  }
  // Example: curl and git both expired, with node trusting, gives one change and the meaning of
  // expiry. Mixed words, an unknown authority or a word outside the vocabulary give nothing.
  if (changes != 1 || last == kFailureUnknownAuthority || !last.Valid()) return std::nullopt;
  return last.Meaning();
}

std::optional<std::string> TrustCause(const LayerResult& trust) {
  // An authority held by no store explains the failure on its own, ahead of the layer's detail.
  for (const auto& f : FindingsOf(trust)) {
    if (f.kind == kKindSigningAuthority && f.signing_authority &&
        f.signing_authority->held_by == kHeldByNoStores && !f.summary.empty()) {
      return EnsureFullStop(f.summary);
    }
  }
  if (trust.detail.empty()) return std::nullopt;
  std::string cause = EnsureFullStop(Capitalise(trust.detail));
  if (auto meaning = SharedFailure(FindingsOf(trust))) {
    // The stop added just above is removed so the meaning can follow a dash, as in "Two stores
    // refuse the chain - a certificate in the path is past its validity."
    cause.pop_back();
    cause += fmt::format(" - {}.", *meaning);
  }
  return cause;
}

Cause Decided(std::optional<std::string> text, const layer::ID& id) {
  // A missing text still names the layer but leaves found false, so the verdict uses its count
  // sentence and names no layer.
  return Cause{text.value_or(""), id, text.has_value()};
}

}  // namespace

Cause CauseOf(std::span<const LayerResult> results) {
  // A failed L1 decides even without a detail, and no later failure is consulted.
  if (auto r = FailedResult(results, layer::kL1)) return Decided(Directly(results, r->detail), layer::kL1);
  if (auto r = FailedResult(results, layer::kL3)) return Decided(Directly(results, r->detail), layer::kL3);
  const LayerResult* trust = FailedResult(results, layer::kL5);
  // The authority is looked up before L4 is tried because an inspection product at L5 outranks a
  // failed L4.
  const Finding* authority = trust ? FirstAuthority(*trust) : nullptr;
  // A recognised inspection product explains a TLS failure better than the failure itself.
  if (authority && authority->signing_authority->inspection) {
    return {AuthorityCause(*trust, *authority), layer::kL5, true};
  }
  if (auto r = FailedResult(results, layer::kL4)) return Decided(Directly(results, r->detail), layer::kL4);
  if (trust) {
    if (authority && authority->signing_authority->held_by == kHeldBySomeStores) {
      return {AuthorityCause(*trust, *authority), layer::kL5, true};
    }
    // Text from IssuerWithheld goes through Directly, which capitalises it, adds the stop and may
    // add the proxy caveat.
    if (auto text = IssuerWithheld(results, *trust)) return Decided(Directly(results, *text), layer::kL5);
    return Decided(TrustCause(*trust), layer::kL5);
  }
  // Covers layers the earlier steps do not, such as L0 and L2, with no proxy caveat.
  for (const auto& id : layer::All()) {
    const LayerResult* r = FailedResult(results, id);
    if (r == nullptr) continue;
    // A failed layer with no detail still ends the walk, so later failures are never tried.
    if (r->detail.empty()) return {"", id, false};
    return {EnsureFullStop(Capitalise(r->detail)), id, true};
  }
  // No row failed: an empty cause with found false.
  return {};
}

std::string EnsureFullStop(std::string s) {
  if (!s.ends_with('.')) s += '.';
  return s;
}

std::string Capitalise(std::string s) {
  // Only ASCII is handled, so a leading multi-byte character is left unchanged.
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

std::span<const Finding> FindingsOf(const LayerResult& r) {
  return r.findings ? std::span<const Finding>(*r.findings) : std::span<const Finding>();
}

}  // namespace lv::report
