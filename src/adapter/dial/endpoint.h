// The one place an address text becomes something a socket can be pointed at, for DNS and TCP alike:
// an IP literal with an optional IPv6 zone ("fe80::53%eth0"), and a port.
#pragma once

#include <string>
#include <string_view>

#include "adapter/dial/sockets.h"
#include "base/error.h"

namespace lv::dial {

struct Endpoint {
  sockaddr_storage addr{};
  socklen_t len = 0;
  int family = AF_UNSPEC;
};

// "a.b.c.d:port" or "[v6%zone]:port" with the address written canonically and the zone kept; an error
// for a port outside 1..65535 or an address that is not an IP literal.
Result<std::string> AddressPort(std::string_view address, int port);

// The socket address of an IP literal and port. An IPv4-mapped address is the IPv4 address it stands
// for (which also works where IPv6 sockets may not reach IPv4); a zone names an interface or gives
// its index (ZoneIndex), and one that does neither is kErrNoSuchZone.
Result<Endpoint> EndpointFor(std::string_view address, int port);
// The same, from an AddressPort text ("[fe80::53%eth0]:53").
Result<Endpoint> EndpointOf(std::string_view address_port);

}  // namespace lv::dial
