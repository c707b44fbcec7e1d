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
std::optional<std::string> PresenceBreach(const Finding& f) {
  for (const FindingKind& kind : report::AllFindingKinds()) {
    std::optional<bool> has = report::HasBody(f, kind);
    if (!has)
      return fmt::format("is of a kind {} whose body nothing knows how to find", text::Quote(kind.String()));
    if (kind == f.kind && !*has)
      return fmt::format("says it is {} and carries no body of that kind", f.kind.String());
    if (kind != f.kind && *has)
      return fmt::format("says it is {} and carries a {} body as well", f.kind.String(), kind.String());
  }
  return {};
}

struct BodyRules {
  const FindingKind* kind;
  std::optional<std::string> (*check)(const Finding&);
};

// Called only once presence is settled, so the kind's own body is there.
const std::array<BodyRules, 10> kBodyRules{{
    {&report::kKindEnvironmentVariable,
     [](const Finding& f) { return EnvironmentBreach(*f.environment_variable); }},
    {&report::kKindNameResolution,
     [](const Finding& f) { return ResolutionBreach(*f.name_resolution, f.source); }},
    {&report::kKindTcpConnect, [](const Finding& f) { return ConnectBreach(*f.tcp_connect); }},
    {&report::kKindTlsHandshake, [](const Finding& f) { return HandshakeBreach(*f.tls_handshake); }},
    {&report::kKindTrustStore, [](const Finding& f) { return TrustStoreBreach(*f.trust_store); }},
    {&report::kKindSigningAuthority,
     [](const Finding& f) { return AuthorityBreach(*f.signing_authority, f.summary); }},
    {&report::kKindProxyStack, [](const Finding& f) { return ProxyStackBreach(*f.proxy_stack); }},
    {&report::kKindStackDivergence, [](const Finding& f) { return DivergenceBreach(*f.stack_divergence); }},
    {&report::kKindPacScript, [](const Finding& f) { return PacScriptBreach(*f.pac_script); }},
    {&report::kKindProxyChallenge, [](const Finding& f) { return ChallengeBreach(*f.proxy_challenge); }},
}};

std::optional<std::string> BodyBreach(const Finding& f) {
  for (const auto& rules : kBodyRules) {
    if (*rules.kind == f.kind) return rules.check(f);
  }
  return {};
}

}  // namespace

std::optional<std::string> Breach(const Finding& f) {
  if (!f.kind.Valid())
    return fmt::format("carries the kind {}, which is outside the registry", text::Quote(f.kind.String()));
  if (f.summary.empty())
    return "carries no summary, and the summary is the one line a surface can render without knowing the kind";
  if (!f.source.Valid())
    return fmt::format("carries the source {}, so it does not say how strongly it is known",
                       text::Quote(f.source.String()));
  if (auto s = PresenceBreach(f)) return s;
  return BodyBreach(f);
}

}  // namespace lv::validate
