/*
 * Maps each finding kind in the vocabulary to a test of whether a finding carries that kind's
 * body, using a fixed table searched in order. A kind not in the table has no test.
 */
#include "core/report/finding.h"

#include <array>

namespace lv::report {
namespace {

struct BodyEntry {
  const FindingKind* kind;
  BodyTest present;
};

// Captureless lambdas convert to the BodyTest function pointer. The test requires every kind from
// AllFindingKinds to have a row here.
const std::array<BodyEntry, 10> kBodies{{
    {&kKindEnvironmentVariable, [](const Finding& f) { return f.environment_variable.has_value(); }},
    {&kKindNameResolution, [](const Finding& f) { return f.name_resolution.has_value(); }},
    {&kKindTcpConnect, [](const Finding& f) { return f.tcp_connect.has_value(); }},
    {&kKindTlsHandshake, [](const Finding& f) { return f.tls_handshake.has_value(); }},
    {&kKindTrustStore, [](const Finding& f) { return f.trust_store.has_value(); }},
    {&kKindSigningAuthority, [](const Finding& f) { return f.signing_authority.has_value(); }},
    {&kKindProxyStack, [](const Finding& f) { return f.proxy_stack.has_value(); }},
    {&kKindStackDivergence, [](const Finding& f) { return f.stack_divergence.has_value(); }},
    {&kKindPacScript, [](const Finding& f) { return f.pac_script.has_value(); }},
    {&kKindProxyChallenge, [](const Finding& f) { return f.proxy_challenge.has_value(); }},
}};

}  // namespace

BodyTest BodyTestFor(const FindingKind& kind) {
  for (const auto& b : kBodies) {
    // Kinds are compared by value through the stored pointer, and the first matching entry wins.
    if (*b.kind == kind) return b.present;
  }
  return nullptr;
}

std::optional<bool> HasBody(const Finding& f, const FindingKind& kind) {
  BodyTest test = BodyTestFor(kind);
  // nullopt keeps "kind unknown" apart from "body absent".
  if (test == nullptr) return std::nullopt;
  return test(f);
}

}  // namespace lv::report
