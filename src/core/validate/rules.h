// The rules of each finding body, one checker per body: empty text when the body is sound,
// otherwise the sentence of the first rule it breaks.
#pragma once

#include <string>

#include "core/report/finding.h"

namespace lv::validate {

std::string EnvironmentBreach(const report::EnvironmentVariable& b);
// Resolution rows also answer for how strongly they are known.
std::string ResolutionBreach(const report::NameResolution& b, const report::Source& source);
std::string ConnectBreach(const report::TCPConnect& b);
std::string HandshakeBreach(const report::TLSHandshake& b);
std::string TrustStoreBreach(const report::TrustStore& b);
// An authority's own summary is read for claims of interception.
std::string AuthorityBreach(const report::SigningAuthority& b, const std::string& summary);
std::string ProxyStackBreach(const report::ProxyStack& b);
std::string DivergenceBreach(const report::StackDivergence& b);
std::string PacScriptBreach(const report::PACScript& b);
std::string ChallengeBreach(const report::ProxyChallenge& b);

}  // namespace lv::validate
