#include "adapter/dial/endpoint.h"

#include <gtest/gtest.h>

namespace lv::dial {
namespace {

// DNS and TCP both dial through these, so a zone or a mapped address works for both alike.
TEST(Endpoint, LiteralsWithZonesAndMappedAddresses) {
  struct Case {
    std::string address_port;
    int family;  // AF_UNSPEC: refused
    unsigned scope;
  };
  const std::vector<Case> cases{
      {"192.0.2.1:53", AF_INET, 0},
      {"[::ffff:192.0.2.1]:443", AF_INET, 0},  // dialled as the IPv4 address it stands for
      {"[2001:db8::1]:443", AF_INET6, 0},
      {"[fe80::53%4000000000]:53", AF_UNSPEC, 0},  // an index no interface has (zone tests: one that is)
      {"[fe80::53%nosuch0]:53", AF_UNSPEC, 0},
      {"[fe80::53%]:53", AF_UNSPEC, 0},
      {"[192.0.2.1%lo]:53", AF_UNSPEC, 0},
      {"2001:db8::1:53", AF_UNSPEC, 0},
      {"192.0.2.1:0", AF_UNSPEC, 0},
      {"192.0.2.1:65536", AF_UNSPEC, 0},
      {"dns.example:53", AF_UNSPEC, 0},
      {"192.0.2.1", AF_UNSPEC, 0},
      {"192.0.2.1:", AF_UNSPEC, 0},
      {"[2001:db8::1]", AF_UNSPEC, 0},
      {"[2001:db8::1]:53]", AF_UNSPEC, 0},
  };
  for (const auto& c : cases) {
    auto ep = EndpointOf(c.address_port);
    if (c.family == AF_UNSPEC) {
      EXPECT_FALSE(ep) << c.address_port;
      continue;
    }
    ASSERT_TRUE(ep) << c.address_port << ": " << ep.error().Text();
    EXPECT_EQ(ep->family, c.family) << c.address_port;
    if (c.family == AF_INET6) {
      EXPECT_EQ(reinterpret_cast<const sockaddr_in6*>(&ep->addr)->sin6_scope_id, c.scope) << c.address_port;
    }
  }
  EXPECT_EQ(*AddressPort("FE80::0053%eth0", 53), "[fe80::53%eth0]:53");
  EXPECT_EQ(*AddressPort("::ffff:192.0.2.1", 443), "[::ffff:192.0.2.1]:443");
}

}  // namespace
}  // namespace lv::dial
