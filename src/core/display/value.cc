#include "core/display/value.h"

#include <fmt/format.h>

#include <vector>

namespace lv::display {
namespace {

using namespace report;

std::string join(const std::vector<std::string>& parts) {
  return fmt::format("{}", fmt::join(parts, ", "));
}

std::string resolution(const NameResolution& b) {
  std::string out = join(b.Addresses);
  if (b.DurationMS <= 0) return out;
  if (!out.empty()) out += "  ";
  return out + fmt::format("{} ms", b.DurationMS);
}

std::string connect(const TCPConnect& b) {
  if (b.Outcome == OutcomeRefusedByRule || b.Outcome == OutcomeNotAttempted)
    return fmt::format("port {}", b.Port);
  return fmt::format("port {}, {} ms", b.Port, b.DurationMS);
}

std::string handshake(const TLSHandshake& b) {
  if (!b.Completed) return "";
  std::vector<std::string> parts;
  for (const auto* s : {&b.Version, &b.CipherSuiteName, &b.ALPN}) {
    if (!s->empty()) parts.push_back(*s);
  }
  return join(parts);
}

std::string proxyStack(const ProxyStack& b) {
  std::vector<std::string> parts;
  if (b.Selected) parts.push_back(b.Selected->Address);
  for (const auto& rule : b.BypassRules.value_or(std::vector<ProxyBypassRule>{})) {
    parts.push_back(fmt::format("{}: {}", rule.Rule, rule.Bypasses ? "direct" : "via proxy"));
  }
  return join(parts);
}

std::string pacScript(const PACScript& b) {
  if (!b.Selected) return "";
  if (b.Selected->Endpoint.empty()) return b.Selected->Kind;
  return b.Selected->Kind + " " + b.Selected->Endpoint;
}

std::string challenge(const ProxyChallenge& b) {
  std::vector<std::string> parts{b.Endpoint};
  if (b.Asked) {
    for (const auto& s : b.Schemes) parts.push_back(s.Scheme);
  }
  return join(parts);
}

}  // namespace

std::string FindingValue(const Finding& f) {
  if (const auto& b = f.EnvironmentVariable) return b->Set ? b->Value : "";
  if (const auto& b = f.NameResolution) return resolution(*b);
  if (const auto& b = f.TCPConnect) return connect(*b);
  if (const auto& b = f.TLSHandshake) return handshake(*b);
  if (const auto& b = f.ProxyStack) return proxyStack(*b);
  if (const auto& b = f.PACScript) return pacScript(*b);
  if (const auto& b = f.ProxyChallenge) return challenge(*b);
  return "";
}

bool IsUnsetVariable(const Finding& f) {
  const auto& b = f.EnvironmentVariable;
  return b && !b->Set && f.Source == SourceDefault && f.Summary == b->Name + " is not set";
}

const std::vector<std::string>* Caveats(const Finding& f) {
  if (f.PACScript) return &f.PACScript->Caveats;
  if (f.ProxyStack) return &f.ProxyStack->Caveats;
  if (f.ProxyChallenge) return &f.ProxyChallenge->Caveats;
  return nullptr;
}

Gathered GatherUnset(const std::vector<Finding>& findings) {
  Gathered out;
  for (const auto& f : findings) {
    if (IsUnsetVariable(f)) {
      out.unset.push_back(f.EnvironmentVariable->Name);
    } else {
      out.rows.push_back(&f);
    }
  }
  return out;
}

}  // namespace lv::display
