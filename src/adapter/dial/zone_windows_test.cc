#include <gtest/gtest.h>

#include "adapter/dial/endpoint.h"

namespace lv::dial {
namespace {

// Windows writes a zone as the interface's index; a name is refused rather than guessed at.
TEST(Zone, IsAnIndex) {
  auto ep = EndpointOf("[fe80::53%12]:53");
  ASSERT_TRUE(ep) << ep.error().Text();
  EXPECT_EQ(reinterpret_cast<const sockaddr_in6*>(&ep->addr)->sin6_scope_id, 12u);
  auto named = EndpointOf("[fe80::53%Ethernet]:53");
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().Text(), "the zone \"Ethernet\" names no interface of this machine");
}

}  // namespace
}  // namespace lv::dial
