// A finding: one observation with a kind and exactly one body, the one named for its kind.
#pragma once

#include <optional>
#include <string>

#include "core/report/bodies.h"
#include "core/report/vocabulary.h"

namespace lv::report {

struct Finding {
  FindingKind Kind;
  std::string Summary;  // one line a surface can render without knowing the kind
  report::Source Source;

  std::optional<report::EnvironmentVariable> EnvironmentVariable;
  std::optional<report::NameResolution> NameResolution;
  std::optional<report::TCPConnect> TCPConnect;
  std::optional<report::TLSHandshake> TLSHandshake;
  std::optional<report::TrustStore> TrustStore;
  std::optional<report::SigningAuthority> SigningAuthority;
  std::optional<report::ProxyStack> ProxyStack;
  std::optional<report::StackDivergence> StackDivergence;
  std::optional<report::PACScript> PACScript;
  std::optional<report::ProxyChallenge> ProxyChallenge;
};

// Whether a finding carries the body of one kind.
using BodyTest = bool (*)(const Finding&);

// The body test for a kind; nullptr for a kind outside the vocabulary.
BodyTest BodyTestFor(const FindingKind& kind);

// Whether f carries the body of kind; nullopt when no test knows that kind.
std::optional<bool> HasBody(const Finding& f, const FindingKind& kind);

}  // namespace lv::report
