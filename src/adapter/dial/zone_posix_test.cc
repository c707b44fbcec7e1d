#include <net/if.h>

#include <gtest/gtest.h>

#include "adapter/dial/endpoint.h"

namespace lv::dial {
namespace {

// A zone may name an interface, as addresses are written here ("fe80::1%eth0").
TEST(Zone, NamesAnInterface) {
  const unsigned lo = ::if_nametoindex("lo");
  ASSERT_NE(lo, 0u);
  auto ep = EndpointOf("[fe80::53%lo]:53");
  ASSERT_TRUE(ep) << ep.error().Text();
  EXPECT_EQ(reinterpret_cast<const sockaddr_in6*>(&ep->addr)->sin6_scope_id, lo);
}

}  // namespace
}  // namespace lv::dial
