// A finding: one observation with a kind and exactly one body, the one named for its kind.
#pragma once

#include <optional>
#include <string>

#include "core/report/bodies.h"
#include "core/report/vocabulary.h"

namespace lv::report {

struct Finding {
  FindingKind kind;
  std::string summary;  // one line a surface can render without knowing the kind
  report::Source source;

  std::optional<report::EnvironmentVariable> environment_variable;
  std::optional<report::NameResolution> name_resolution;
  std::optional<report::TCPConnect> tcp_connect;
  std::optional<report::TLSHandshake> tls_handshake;
  std::optional<report::TrustStore> trust_store;
  std::optional<report::SigningAuthority> signing_authority;
  std::optional<report::ProxyStack> proxy_stack;
  std::optional<report::StackDivergence> stack_divergence;
  std::optional<report::PACScript> pac_script;
  std::optional<report::ProxyChallenge> proxy_challenge;
};

// Whether a finding carries the body of one kind.
using BodyTest = bool (*)(const Finding&);

// The body test for a kind; nullptr for a kind outside the vocabulary.
BodyTest BodyTestFor(const FindingKind& kind);

// Whether f carries the body of kind; nullopt when no test knows that kind.
std::optional<bool> HasBody(const Finding& f, const FindingKind& kind);

}  // namespace lv::report
