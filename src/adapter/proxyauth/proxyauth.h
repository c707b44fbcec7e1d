// Asking a proxy, without any credential, whether it would pass a request for the target: one CONNECT
// or HEAD, one response head read, the connection closed.
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "adapter/dial/dial.h"
#include "adapter/dial/places.h"
#include "core/proxy/layer.h"
#include "core/report/bodies.h"

namespace lv::proxyauth {

// The proxy is dialled only at places the permission admits (see dial::PlacesOf): its host and port as
// the run wrote them, and, when it is named by a host name, every address lookup resolves that name
// to, each of which vouch (when given) is told of first. The platform's lookup unless another is given.
proxy::ChallengePort Ask(dial::Permission may_reach, std::chrono::nanoseconds per_endpoint,
                         dial::Vouch vouch = nullptr);
proxy::ChallengePort Ask(dial::Permission may_reach, dial::Lookup lookup,
                         std::chrono::nanoseconds per_endpoint, dial::Vouch vouch = nullptr);

// The schemes named by the values of every Proxy-Authenticate header, in order.
std::vector<report::ProxyAuthScheme> ParseSchemes(const std::vector<std::string>& values);

}  // namespace lv::proxyauth
