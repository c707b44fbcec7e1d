// The rules of each finding body, one checker per body: nullopt when the body is sound, otherwise
// the sentence of the first rule it breaks.
#pragma once

#include <optional>
#include <string>

#include "core/report/finding.h"

namespace lv::validate {

std::optional<std::string> EnvironmentBreach(const report::EnvironmentVariable& b);
// Resolution rows also answer for how strongly they are known.
std::optional<std::string> ResolutionBreach(const report::NameResolution& b, const report::Source& source);
std::optional<std::string> ConnectBreach(const report::TCPConnect& b);
std::optional<std::string> HandshakeBreach(const report::TLSHandshake& b);
std::optional<std::string> TrustStoreBreach(const report::TrustStore& b);
// An authority's own summary is read for claims of interception.
std::optional<std::string> AuthorityBreach(const report::SigningAuthority& b, const std::string& summary);
std::optional<std::string> ProxyStackBreach(const report::ProxyStack& b);
std::optional<std::string> DivergenceBreach(const report::StackDivergence& b);
std::optional<std::string> PacScriptBreach(const report::PACScript& b);
std::optional<std::string> ChallengeBreach(const report::ProxyChallenge& b);

}  // namespace lv::validate
