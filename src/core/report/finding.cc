#include "core/report/finding.h"

#include <array>

namespace lv::report {
namespace {

struct BodyEntry {
  const FindingKind* kind;
  BodyTest present;
};

const std::array<BodyEntry, 10> kBodies{{
    {&KindEnvironmentVariable, [](const Finding& f) { return f.EnvironmentVariable.has_value(); }},
    {&KindNameResolution, [](const Finding& f) { return f.NameResolution.has_value(); }},
    {&KindTCPConnect, [](const Finding& f) { return f.TCPConnect.has_value(); }},
    {&KindTLSHandshake, [](const Finding& f) { return f.TLSHandshake.has_value(); }},
    {&KindTrustStore, [](const Finding& f) { return f.TrustStore.has_value(); }},
    {&KindSigningAuthority, [](const Finding& f) { return f.SigningAuthority.has_value(); }},
    {&KindProxyStack, [](const Finding& f) { return f.ProxyStack.has_value(); }},
    {&KindStackDivergence, [](const Finding& f) { return f.StackDivergence.has_value(); }},
    {&KindPACScript, [](const Finding& f) { return f.PACScript.has_value(); }},
    {&KindProxyChallenge, [](const Finding& f) { return f.ProxyChallenge.has_value(); }},
}};

}  // namespace

BodyTest BodyTestFor(const FindingKind& kind) {
  for (const auto& b : kBodies) {
    if (*b.kind == kind) return b.present;
  }
  return nullptr;
}

std::optional<bool> HasBody(const Finding& f, const FindingKind& kind) {
  BodyTest test = BodyTestFor(kind);
  if (test == nullptr) return std::nullopt;
  return test(f);
}

}  // namespace lv::report
