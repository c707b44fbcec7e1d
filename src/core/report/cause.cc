#include "core/report/cause.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace lv::report {
namespace {

// The first result with this ID, only when that one failed.
const LayerResult* failedResult(std::span<const LayerResult> results, const layer::ID& id) {
  for (const auto& r : results) {
    if (r.ID == id) return r.Status == status::FAIL ? &r : nullptr;
  }
  return nullptr;
}

const Finding* firstAuthority(const LayerResult& r) {
  for (const auto& f : FindingsOf(r)) {
    if (f.Kind == KindSigningAuthority && f.SigningAuthority && !f.Summary.empty()) return &f;
  }
  return nullptr;
}

// A proxy_challenge finding at L2 means a proxy applies to this target.
bool proxyApplies(std::span<const LayerResult> results) {
  for (const auto& r : results) {
    if (r.ID != layer::L2) continue;
    for (const auto& f : FindingsOf(r)) {
      if (f.Kind == KindProxyChallenge) return true;
    }
  }
  return false;
}

// A measurement's detail as the cause; the direct route is not the one a proxied program takes.
std::optional<std::string> directly(std::span<const LayerResult> results, std::string detail) {
  if (detail.empty()) return std::nullopt;
  if (proxyApplies(results)) {
    detail +=
        ", but that was measured on the direct route, and a proxy applies to this URL - a program set to use "
        "it goes through the proxy instead";
  }
  return EnsureFullStop(Capitalise(std::move(detail)));
}

// Runtimes with a store that refused the chain for an unknown authority, in order of first row.
std::vector<std::string> runtimesWithout(std::span<const Finding> findings) {
  struct Tally {
    std::string runtime;
    int rows = 0, refusing = 0;
  };
  std::vector<Tally> tallies;
  for (const auto& f : findings) {
    if (f.Kind != KindTrustStore || !f.TrustStore || f.TrustStore->Runtime.empty()) continue;
    const TrustStore& s = *f.TrustStore;
    auto it =
        std::find_if(tallies.begin(), tallies.end(), [&](const Tally& t) { return t.runtime == s.Runtime; });
    if (it == tallies.end()) it = tallies.insert(tallies.end(), Tally{s.Runtime});
    ++it->rows;
    if (s.TrustsPresentedChain == false && s.TrustFailure == FailureUnknownAuthority) ++it->refusing;
  }
  std::vector<std::string> out;
  for (const auto& t : tallies) {
    if (t.refusing == 0) continue;
    out.push_back(t.refusing < t.rows ? fmt::format("{} ({} of {})", t.runtime, t.refusing, t.rows)
                                      : t.runtime);
  }
  return out;
}

std::string authorityCause(const LayerResult& trust, const Finding& authority) {
  std::string cause = EnsureFullStop(authority.Summary);
  if (authority.SigningAuthority->HeldBy != HeldBySomeStores) return cause;
  std::vector<std::string> without = runtimesWithout(FindingsOf(trust));
  if (!without.empty()) cause += fmt::format(" Without it: {}.", fmt::join(without, ", "));
  return cause;
}

// The server withheld an intermediate that every assessed store would need to build a path.
std::optional<std::string> issuerWithheld(std::span<const LayerResult> results, const LayerResult& trust) {
  const LayerResult* tls = nullptr;
  for (const auto& r : results) {
    if (r.ID == layer::L4) {
      tls = &r;
      break;
    }
  }
  if (tls == nullptr || tls->Detail.empty()) return std::nullopt;
  const TLSHandshake* presented = nullptr;
  for (const auto& f : FindingsOf(*tls)) {
    if (f.Kind == KindTLSHandshake && f.TLSHandshake && f.TLSHandshake->Chain &&
        !f.TLSHandshake->Chain->empty()) {
      presented = &*f.TLSHandshake;
      break;
    }
  }
  if (presented == nullptr || presented->ChainComplete) return std::nullopt;
  for (const auto& f : FindingsOf(trust)) {
    if (f.Kind != KindTrustStore || !f.TrustStore || !f.TrustStore->TrustsPresentedChain) continue;
    // A store that trusts the chain built a path, whatever failure word it also carries.
    if (*f.TrustStore->TrustsPresentedChain || f.TrustStore->TrustFailure != FailureUnknownAuthority)
      return std::nullopt;
  }
  const Finding* authority = firstAuthority(trust);
  if (authority == nullptr) return std::nullopt;
  const auto& refusing = authority->SigningAuthority->RefusingStores;
  return fmt::format(
      "{}, and none of the {} store(s) assessed here built one - this is a fact about the server rather than "
      "about this machine",
      tls->Detail, refusing ? refusing->size() : 0);
}

// The meaning of the one way every refusing store refused, when that way is not an unknown authority.
std::optional<std::string_view> sharedFailure(std::span<const Finding> findings) {
  TrustFailure last;
  int changes = 0;
  for (const auto& f : findings) {
    if (f.Kind != KindTrustStore || !f.TrustStore || f.TrustStore->TrustsPresentedChain != false) continue;
    if (f.TrustStore->TrustFailure != last) {
      last = f.TrustStore->TrustFailure;
      ++changes;
    }
  }
  if (changes != 1 || last == FailureUnknownAuthority || !last.Valid()) return std::nullopt;
  return last.Meaning();
}

std::optional<std::string> trustCause(const LayerResult& trust) {
  for (const auto& f : FindingsOf(trust)) {
    if (f.Kind == KindSigningAuthority && f.SigningAuthority &&
        f.SigningAuthority->HeldBy == HeldByNoStores && !f.Summary.empty()) {
      return EnsureFullStop(f.Summary);
    }
  }
  if (trust.Detail.empty()) return std::nullopt;
  std::string cause = EnsureFullStop(Capitalise(trust.Detail));
  if (auto meaning = sharedFailure(FindingsOf(trust))) {
    cause.pop_back();
    cause += fmt::format(" - {}.", *meaning);
  }
  return cause;
}

Cause decided(std::optional<std::string> text, const layer::ID& id) {
  return Cause{text.value_or(""), id, text.has_value()};
}

}  // namespace

Cause CauseOf(std::span<const LayerResult> results) {
  if (auto r = failedResult(results, layer::L1)) return decided(directly(results, r->Detail), layer::L1);
  if (auto r = failedResult(results, layer::L3)) return decided(directly(results, r->Detail), layer::L3);
  const LayerResult* trust = failedResult(results, layer::L5);
  const Finding* authority = trust ? firstAuthority(*trust) : nullptr;
  // A recognised inspection product explains a TLS failure better than the failure itself.
  if (authority && authority->SigningAuthority->Inspection) {
    return {authorityCause(*trust, *authority), layer::L5, true};
  }
  if (auto r = failedResult(results, layer::L4)) return decided(directly(results, r->Detail), layer::L4);
  if (trust) {
    if (authority && authority->SigningAuthority->HeldBy == HeldBySomeStores) {
      return {authorityCause(*trust, *authority), layer::L5, true};
    }
    if (auto text = issuerWithheld(results, *trust)) return decided(directly(results, *text), layer::L5);
    return decided(trustCause(*trust), layer::L5);
  }
  for (const auto& id : layer::All()) {
    const LayerResult* r = failedResult(results, id);
    if (r == nullptr) continue;
    if (r->Detail.empty()) return {"", id, false};
    return {EnsureFullStop(Capitalise(r->Detail)), id, true};
  }
  return {};
}

std::string EnsureFullStop(std::string s) {
  if (!s.ends_with('.')) s += '.';
  return s;
}

std::string Capitalise(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

std::span<const Finding> FindingsOf(const LayerResult& r) {
  return r.Findings ? std::span<const Finding>(*r.Findings) : std::span<const Finding>();
}

}  // namespace lv::report
