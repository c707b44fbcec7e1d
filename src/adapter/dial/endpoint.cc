/*
 * Turns IP literals and ports into socket addresses. AddressPort and EndpointFor both check the
 * port range and parse the literal with tcp::ParseLiteral, and EndpointOf splits an
 * address-and-port text before handing the parts to EndpointFor.
 */
#include "adapter/dial/endpoint.h"

#include <charconv>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "adapter/dial/zone.h"
#include "base/text.h"
#include "core/netaddr/netaddr.h"
#include "core/tcp/literal.h"
#include "core/url/authority.h"

namespace lv::dial {

Result<std::string> AddressPort(std::string_view address, int port) {
  // The range check comes before parsing, so port 0 or 65536 fails with a port error even when the
  // address is bad as well.
  if (port < 1 || port > 65535) return Fail(fmt::format("{} is not a port", port));
  auto lit = tcp::ParseLiteral(address);
  if (!lit) return Fail(fmt::format("{} is not an IP address", text::Quote(address)));
  std::string host = netaddr::String(lit->ip);
  if (!lit->zone.empty()) host += "%" + lit->zone;
  return netaddr::JoinHostPort(host, std::to_string(port));
}

Result<Endpoint> EndpointFor(std::string_view address, int port) {
  if (port < 1 || port > 65535) return Fail(fmt::format("{} is not a port", port));
  auto lit = tcp::ParseLiteral(address);
  if (!lit) return Fail(fmt::format("{} is not an IP address", text::Quote(address)));
  Endpoint ep;
  if (lit->ip.v4 || netaddr::IsMapped(lit->ip)) {
    auto* in = reinterpret_cast<sockaddr_in*>(&ep.addr);
    in->sin_family = AF_INET;
    in->sin_port = htons(static_cast<std::uint16_t>(port));
    std::memcpy(&in->sin_addr, lit->ip.bytes.data() + 12, 4);
    ep.len = sizeof(sockaddr_in);
    ep.family = AF_INET;
    return ep;
  }
  // Scope 0 stands for no zone; a zone that ZoneIndex cannot resolve fails the whole call.
  unsigned scope = 0;
  if (!lit->zone.empty()) {
    auto zone = ZoneIndex(lit->zone);
    if (!zone) return Fail(zone.error());
    scope = *zone;
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&ep.addr);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(static_cast<std::uint16_t>(port));
  in6->sin6_scope_id = scope;
  std::memcpy(&in6->sin6_addr, lit->ip.bytes.data(), 16);
  ep.len = sizeof(sockaddr_in6);
  ep.family = AF_INET6;
  return ep;
}

Result<Endpoint> EndpointOf(std::string_view address_port) {
  auto bad = [&] { return Fail(fmt::format("{} is not an IP address and port", text::Quote(address_port))); };
  const url::HostPort hp = url::SplitHostPort(address_port);
  if (hp.port.empty()) return bad();  // no port, or IPv6 written without its brackets
  // substr(1) drops the colon that SplitHostPort keeps at the front of the port; the brackets come
  // off whenever the host starts with one.
  std::string_view host = hp.host, port_text = hp.port.substr(1);
  if (host.starts_with('[')) host = host.substr(1, host.size() - 2);
  int port = 0;
  // from_chars must consume every character, so "53]" is rejected; the range check is left to
  // EndpointFor.
  auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc() || end != port_text.data() + port_text.size()) return bad();
  return EndpointFor(host, port);
}

}  // namespace lv::dial
