#include "core/redact/findings.h"

#include <array>
#include <functional>

namespace lv::redact {
namespace {

void Text(Redaction& r, std::string& s) {
  s = r.Text(s);
}
void Authority(Redaction& r, std::string& s) {
  s = r.Authority(s);
}

template <class T>
void Each(std::optional<std::vector<T>>& list, const std::function<void(T&)>& f) {
  if (list) {
    for (auto& item : *list) f(item);
  }
}

// A PAC file's address: with name masking its path, query values and fragment go as the target's do.
void PacURL(Redaction& r, std::string& s) {
  s = r.MasksNames() && !s.empty() ? r.Target(s).text : r.Text(s);
}

// A free-text field that name masking hides whole; without it, only the credentials in it go.
void WholeWhenNames(Redaction& r, std::string& s) {
  if (s.empty()) return;
  s = r.MasksNames() ? std::string(kRedacted) : MaskCredentials(s);
}

// The same for a host list such as NO_PROXY's, whose entries are read one by one: user information in
// one entry must not run on over the next.
void ListWholeWhenNames(Redaction& r, std::string& s) {
  if (s.empty()) return;
  s = r.MasksNames() ? std::string(kRedacted) : MaskListCredentials(s);
}

void EnvironmentVariable(Redaction& r, report::EnvironmentVariable& b) {
  if (!b.set) return;
  auto shown = r.SettingValue(b.name, b.value);
  b.value = std::move(shown.value);
  // A report read back was masked when it was made: its word on what the value carried stays.
  b.carried_credentials = b.carried_credentials || shown.carried_credentials;
}

void MaskNameResolution(Redaction& r, report::NameResolution& b) {
  Text(r, b.name);
  Text(r, b.resolver);
}

void MaskTlsHandshake(Redaction& r, report::TLSHandshake& b) {
  Text(r, b.server_name);
  Each<report::Certificate>(b.chain, [&](report::Certificate& c) {
    Text(r, c.subject);
    Text(r, c.issuer);
    for (auto& n : c.dns_names) Text(r, n);
  });
}

void MaskTrustStore(Redaction& r, report::TrustStore& b) {
  Text(r, b.store_path);
  Text(r, b.instance);
  Text(r, b.not_assessed);
  Text(r, b.refusal_detail);
  if (b.fix) {
    static const std::vector<std::string> kNone;
    b.fix->command = r.Command(b.fix->command, b.fix->placeholders ? *b.fix->placeholders : kNone);
  }
}

void MaskSigningAuthority(Redaction& r, report::SigningAuthority& b) {
  Text(r, b.issuer);
  for (auto* list : {&b.trusting_stores, &b.refusing_stores}) {
    if (!*list) list->emplace();  // both lists are always present once masked
    for (auto& s : **list) Text(r, s);
  }
}

void MaskProxyStack(Redaction& r, report::ProxyStack& b) {
  Text(r, b.detail);
  PacURL(r, b.pacurl);
  Each<report::ProxyServer>(b.servers, [&](report::ProxyServer& s) { Authority(r, s.address); });
  if (b.selected) Authority(r, b.selected->address);
  ListWholeWhenNames(r, b.bypass);
}

void MaskPacScript(Redaction& r, report::PACScript& b) {
  PacURL(r, b.url);
  Text(r, b.detail);
  Each<report::PACDirective>(b.directives, [&](report::PACDirective& d) { Authority(r, d.endpoint); });
  if (b.selected) Authority(r, b.selected->endpoint);
  WholeWhenNames(r, b.answer);
  Each<std::string>(b.asked, [&](std::string& a) { Authority(r, a); });
}

void MaskProxyChallenge(Redaction& r, report::ProxyChallenge& b) {
  Authority(r, b.endpoint);
  Text(r, b.detail);
  for (auto& s : b.schemes) WholeWhenNames(r, s.realm);
}

// Applies mask to the body member when the finding carries it.
template <auto Member, auto Mask>
void Body(Redaction& r, report::Finding& f) {
  if (auto& b = f.*Member) Mask(r, *b);
}

struct Rule {
  const report::FindingKind& kind;
  void (*mask)(Redaction&, report::Finding&);  // nullptr: the kind holds nothing to mask
};

const std::array<Rule, 10>& Rules() {
  using F = report::Finding;
  static const std::array<Rule, 10> kRules{{
      {report::kKindEnvironmentVariable, Body<&F::environment_variable, EnvironmentVariable>},
      {report::kKindNameResolution, Body<&F::name_resolution, MaskNameResolution>},
      {report::kKindTcpConnect, nullptr},
      {report::kKindTlsHandshake, Body<&F::tls_handshake, MaskTlsHandshake>},
      {report::kKindTrustStore, Body<&F::trust_store, MaskTrustStore>},
      {report::kKindSigningAuthority, Body<&F::signing_authority, MaskSigningAuthority>},
      {report::kKindProxyStack, Body<&F::proxy_stack, MaskProxyStack>},
      {report::kKindStackDivergence, nullptr},
      {report::kKindPacScript, Body<&F::pac_script, MaskPacScript>},
      {report::kKindProxyChallenge, Body<&F::proxy_challenge, MaskProxyChallenge>},
  }};
  return kRules;
}

}  // namespace

report::Finding MaskFinding(Redaction& r, const report::Finding& f) {
  report::Finding out = f;
  out.summary = r.Text(out.summary);
  for (const auto& rule : Rules()) {
    if (rule.kind == f.kind && rule.mask) rule.mask(r, out);
  }
  return out;
}

}  // namespace lv::redact
