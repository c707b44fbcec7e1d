// Asking a proxy, without any credential, whether it would pass a request for the target: one CONNECT
// or HEAD, one response head read, the connection closed.
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "adapter/dial/dial.h"
#include "core/proxy/layer.h"
#include "core/report/bodies.h"

namespace lv::proxyauth {

proxy::ChallengePort Ask(dial::Permission may_reach, std::chrono::nanoseconds per_endpoint);

// The schemes named by the values of every Proxy-Authenticate header, in order.
std::vector<report::ProxyAuthScheme> ParseSchemes(const std::vector<std::string>& values);

}  // namespace lv::proxyauth
