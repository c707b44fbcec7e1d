#include "core/redact/findings.h"

#include <array>
#include <functional>

namespace lv::redact {
namespace {

void text(Redaction& r, std::string& s) {
  s = r.Text(s);
}
void authority(Redaction& r, std::string& s) {
  s = r.Authority(s);
}

template <class T>
void each(std::optional<std::vector<T>>& list, const std::function<void(T&)>& f) {
  if (list) {
    for (auto& item : *list) f(item);
  }
}

// A free-text field that name masking hides whole.
void wholeWhenNames(Redaction& r, std::string& s) {
  if (r.MasksNames() && !s.empty()) s = std::string(kRedacted);
}

void environmentVariable(Redaction& r, report::EnvironmentVariable& b) {
  if (!b.Set) return;
  auto shown = r.SettingValue(b.Name, b.Value);
  b.Value = std::move(shown.value);
  b.CarriedCredentials = shown.carriedCredentials;
}

void nameResolution(Redaction& r, report::NameResolution& b) {
  text(r, b.Name);
  text(r, b.Resolver);
}

void tlsHandshake(Redaction& r, report::TLSHandshake& b) {
  text(r, b.ServerName);
  each<report::Certificate>(b.Chain, [&](report::Certificate& c) {
    text(r, c.Subject);
    text(r, c.Issuer);
    for (auto& n : c.DNSNames) text(r, n);
  });
}

void trustStore(Redaction& r, report::TrustStore& b) {
  text(r, b.StorePath);
  text(r, b.Instance);
  text(r, b.NotAssessed);
  text(r, b.RefusalDetail);
  if (b.Fix) {
    static const std::vector<std::string> kNone;
    b.Fix->Command = r.Command(b.Fix->Command, b.Fix->Placeholders ? *b.Fix->Placeholders : kNone);
  }
}

void signingAuthority(Redaction& r, report::SigningAuthority& b) {
  text(r, b.Issuer);
  for (auto* list : {&b.TrustingStores, &b.RefusingStores}) {
    if (!*list) list->emplace();  // both lists are always present once masked
    for (auto& s : **list) text(r, s);
  }
}

void proxyStack(Redaction& r, report::ProxyStack& b) {
  text(r, b.Detail);
  text(r, b.PACURL);
  each<report::ProxyServer>(b.Servers, [&](report::ProxyServer& s) { authority(r, s.Address); });
  if (b.Selected) authority(r, b.Selected->Address);
  wholeWhenNames(r, b.Bypass);
}

void pacScript(Redaction& r, report::PACScript& b) {
  text(r, b.URL);
  text(r, b.Detail);
  each<report::PACDirective>(b.Directives, [&](report::PACDirective& d) { authority(r, d.Endpoint); });
  if (b.Selected) authority(r, b.Selected->Endpoint);
  wholeWhenNames(r, b.Answer);
  each<std::string>(b.Asked, [&](std::string& a) { authority(r, a); });
}

void proxyChallenge(Redaction& r, report::ProxyChallenge& b) {
  authority(r, b.Endpoint);
  text(r, b.Detail);
  for (auto& s : b.Schemes) wholeWhenNames(r, s.Realm);
}

// Applies mask to the body member when the finding carries it.
template <auto Member, auto Mask>
void body(Redaction& r, report::Finding& f) {
  if (auto& b = f.*Member) Mask(r, *b);
}

struct Rule {
  const report::FindingKind& kind;
  void (*mask)(Redaction&, report::Finding&);  // nullptr: the kind holds nothing to mask
};

const std::array<Rule, 10>& rules() {
  using F = report::Finding;
  static const std::array<Rule, 10> kRules{{
      {report::KindEnvironmentVariable, body<&F::EnvironmentVariable, environmentVariable>},
      {report::KindNameResolution, body<&F::NameResolution, nameResolution>},
      {report::KindTCPConnect, nullptr},
      {report::KindTLSHandshake, body<&F::TLSHandshake, tlsHandshake>},
      {report::KindTrustStore, body<&F::TrustStore, trustStore>},
      {report::KindSigningAuthority, body<&F::SigningAuthority, signingAuthority>},
      {report::KindProxyStack, body<&F::ProxyStack, proxyStack>},
      {report::KindStackDivergence, nullptr},
      {report::KindPACScript, body<&F::PACScript, pacScript>},
      {report::KindProxyChallenge, body<&F::ProxyChallenge, proxyChallenge>},
  }};
  return kRules;
}

}  // namespace

report::Finding MaskFinding(Redaction& r, const report::Finding& f) {
  report::Finding out = f;
  out.Summary = r.Text(out.Summary);
  for (const auto& rule : rules()) {
    if (rule.kind == f.Kind && rule.mask) rule.mask(r, out);
  }
  return out;
}

}  // namespace lv::redact
