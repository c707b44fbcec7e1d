/*
 * Builds the port-53 forms a resolver is dialled and allowed under: canonical through
 * dial::AddressPort, as written, and both loopbacks as fallback.
 */
#include "adapter/dns/targets.h"

#include "adapter/dial/endpoint.h"

#include <fmt/format.h>

#include "base/text.h"
#include "core/netaddr/netaddr.h"

namespace lv::dns {

Result<std::string> Target(std::string_view resolver) {
  return dial::AddressPort(resolver, 53);
}

std::string RawTarget(std::string_view resolver) {
  return netaddr::JoinHostPort(resolver, "53");
}

std::vector<std::string> PlatformFallbackResolvers() {
  return {"127.0.0.1:53", "[::1]:53"};
}

}  // namespace lv::dns
