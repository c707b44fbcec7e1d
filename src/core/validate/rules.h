// The rules of each finding body, one checker per body: empty text when the body is sound,
// otherwise the sentence of the first rule it breaks.
#pragma once

#include <string>

#include "core/report/finding.h"

namespace lv::validate {

std::string environmentBreach(const report::EnvironmentVariable& b);
// Resolution rows also answer for how strongly they are known.
std::string resolutionBreach(const report::NameResolution& b, const report::Source& source);
std::string connectBreach(const report::TCPConnect& b);
std::string handshakeBreach(const report::TLSHandshake& b);
std::string trustStoreBreach(const report::TrustStore& b);
// An authority's own summary is read for claims of interception.
std::string authorityBreach(const report::SigningAuthority& b, const std::string& summary);
std::string proxyStackBreach(const report::ProxyStack& b);
std::string divergenceBreach(const report::StackDivergence& b);
std::string pacScriptBreach(const report::PACScript& b);
std::string challengeBreach(const report::ProxyChallenge& b);

}  // namespace lv::validate
