#include <fmt/format.h>

#include <array>

#include "base/text.h"
#include "core/validate/rules.h"
#include "core/validate/validate.h"

namespace lv::validate {
namespace {

using report::Finding;
using report::FindingKind;

// Exactly one body, the one named for the finding's kind.
std::string presenceBreach(const Finding& f) {
  for (const FindingKind& kind : report::AllFindingKinds()) {
    std::optional<bool> has = report::HasBody(f, kind);
    if (!has)
      return fmt::format("is of a kind {} whose body nothing knows how to find", text::Quote(kind.String()));
    if (kind == f.Kind && !*has)
      return fmt::format("says it is {} and carries no body of that kind", f.Kind.String());
    if (kind != f.Kind && *has)
      return fmt::format("says it is {} and carries a {} body as well", f.Kind.String(), kind.String());
  }
  return {};
}

struct BodyRules {
  const FindingKind* kind;
  std::string (*check)(const Finding&);
};

// Called only once presence is settled, so the kind's own body is there.
const std::array<BodyRules, 10> kBodyRules{{
    {&report::KindEnvironmentVariable,
     [](const Finding& f) { return environmentBreach(*f.EnvironmentVariable); }},
    {&report::KindNameResolution,
     [](const Finding& f) { return resolutionBreach(*f.NameResolution, f.Source); }},
    {&report::KindTCPConnect, [](const Finding& f) { return connectBreach(*f.TCPConnect); }},
    {&report::KindTLSHandshake, [](const Finding& f) { return handshakeBreach(*f.TLSHandshake); }},
    {&report::KindTrustStore, [](const Finding& f) { return trustStoreBreach(*f.TrustStore); }},
    {&report::KindSigningAuthority,
     [](const Finding& f) { return authorityBreach(*f.SigningAuthority, f.Summary); }},
    {&report::KindProxyStack, [](const Finding& f) { return proxyStackBreach(*f.ProxyStack); }},
    {&report::KindStackDivergence, [](const Finding& f) { return divergenceBreach(*f.StackDivergence); }},
    {&report::KindPACScript, [](const Finding& f) { return pacScriptBreach(*f.PACScript); }},
    {&report::KindProxyChallenge, [](const Finding& f) { return challengeBreach(*f.ProxyChallenge); }},
}};

std::string bodyBreach(const Finding& f) {
  for (const auto& rules : kBodyRules) {
    if (*rules.kind == f.Kind) return rules.check(f);
  }
  return {};
}

}  // namespace

std::string Breach(const Finding& f) {
  if (!f.Kind.Valid())
    return fmt::format("carries the kind {}, which is outside the registry", text::Quote(f.Kind.String()));
  if (f.Summary.empty())
    return "carries no summary, and the summary is the one line a surface can render without knowing the "
           "kind";
  if (!f.Source.Valid())
    return fmt::format("carries the source {}, so it does not say how strongly it is known",
                       text::Quote(f.Source.String()));
  if (std::string s = presenceBreach(f); !s.empty()) return s;
  return bodyBreach(f);
}

}  // namespace lv::validate
