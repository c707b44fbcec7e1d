/*
 * Reads the one short value a page shows from a finding's body, and sorts a layer's findings into
 * rows and a list of unset variable names. Text checks the bodies in a fixed order and formats the
 * first one present; FindingValue turns empty text into no value.
 */
#include "core/display/value.h"

#include <fmt/format.h>

#include <vector>

namespace lv::display {
namespace {

using namespace report;

std::string Join(const std::vector<std::string>& parts) {
  return fmt::format("{}", fmt::join(parts, ", "));
}

std::string Resolution(const NameResolution& b) {
  std::string out = Join(b.addresses);
  if (b.duration_ms <= 0) return out;
  if (!out.empty()) out += "  ";
  return out + fmt::format("{} ms", b.duration_ms);
}

std::string Connect(const TCPConnect& b) {
  // These two outcomes show the port alone; any other outcome adds the duration.
  if (b.outcome == kOutcomeRefusedByRule || b.outcome == kOutcomeNotAttempted)
    return fmt::format("port {}", b.port);
  return fmt::format("port {}, {} ms", b.port, b.duration_ms);
}

std::string Handshake(const TLSHandshake& b) {
  // An incomplete handshake shows nothing; otherwise version, cipher suite and ALPN are shown,
  // skipping empty ones.
  if (!b.completed) return "";
  std::vector<std::string> parts;
  for (const auto* s : {&b.version, &b.cipher_suite_name, &b.alpn}) {
    if (!s->empty()) parts.push_back(*s);
  }
  return Join(parts);
}

std::string ProxyStack(const ProxyStack& b) {
  std::vector<std::string> parts;
  if (b.selected) parts.push_back(b.selected->address);
  for (const auto& rule : b.bypass_rules.value_or(std::vector<ProxyBypassRule>{})) {
    parts.push_back(fmt::format("{}: {}", rule.rule, rule.bypasses ? "direct" : "via proxy"));
  }
  return Join(parts);
}

std::string PacScript(const PACScript& b) {
  if (!b.selected) return "";
  if (b.selected->endpoint.empty()) return b.selected->kind;
  return b.selected->kind + " " + b.selected->endpoint;
}

std::string Challenge(const ProxyChallenge& b) {
  std::vector<std::string> parts{b.endpoint};
  if (b.asked) {
    for (const auto& s : b.schemes) parts.push_back(s.scheme);
  }
  return Join(parts);
}

// The first body present in this order wins; an unset variable yields empty text and so no value.
std::string Text(const Finding& f) {
  if (const auto& b = f.environment_variable) return b->set ? b->value : "";
  if (const auto& b = f.name_resolution) return Resolution(*b);
  if (const auto& b = f.tcp_connect) return Connect(*b);
  if (const auto& b = f.tls_handshake) return Handshake(*b);
  if (const auto& b = f.proxy_stack) return ProxyStack(*b);
  if (const auto& b = f.pac_script) return PacScript(*b);
  if (const auto& b = f.proxy_challenge) return Challenge(*b);
  return "";
}

}  // namespace

// A body's text with nothing in it, a variable set to nothing included, shows no value.
std::optional<std::string> FindingValue(const Finding& f) {
  std::string text = Text(f);
  if (text.empty()) return std::nullopt;
  return text;
}

bool IsUnsetVariable(const Finding& f) {
  const auto& b = f.environment_variable;
  // All four conditions must hold, and the summary must match exactly: HTTPS_PROXY needs
  // "HTTPS_PROXY is not set", and any other wording keeps its own row.
  return b && !b->set && f.source == kSourceDefault && f.summary == b->name + " is not set";
}

const std::vector<std::string>* Caveats(const Finding& f) {
  if (f.pac_script) return &f.pac_script->caveats;
  if (f.proxy_stack) return &f.proxy_stack->caveats;
  if (f.proxy_challenge) return &f.proxy_challenge->caveats;
  return nullptr;
}

// Rows point into findings, which must outlive the result and must not be resized while the result
// is in use.
Gathered GatherUnset(const std::vector<Finding>& findings) {
  Gathered out;
  for (const auto& f : findings) {
    if (IsUnsetVariable(f)) {
      out.unset.push_back(f.environment_variable->name);
    } else {
      out.rows.push_back(&f);
    }
  }
  return out;
}

}  // namespace lv::display
