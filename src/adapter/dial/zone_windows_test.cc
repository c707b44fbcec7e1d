#include <gtest/gtest.h>

#include "adapter/dial/endpoint.h"
#include "adapter/dial/zone.h"

namespace lv::dial {
namespace {

// Windows shows a zone as the interface's index ("fe80::1%12"); an index no interface has, and a
// name the system does not know, are refused by identity.
TEST(Zone, IndexesAnInterface) {
  unsigned present = 0;
  for (unsigned i = 1; i <= 64 && present == 0; ++i) {
    auto exists = InterfaceExists(i);
    ASSERT_TRUE(exists) << exists.error().Text();
    if (*exists) present = i;
  }
  if (present != 0) {
    auto ep = EndpointOf("[fe80::53%" + std::to_string(present) + "]:53");
    ASSERT_TRUE(ep) << ep.error().Text();
    EXPECT_EQ(reinterpret_cast<const sockaddr_in6*>(&ep->addr)->sin6_scope_id, present);
  }
  for (const std::string zone : {"Ethernet", "4000000000"}) {
    auto index = ZoneIndex(zone);
    ASSERT_FALSE(index) << zone;
    EXPECT_TRUE(index.error().Is(kErrNoSuchZone)) << zone << ": " << index.error().Text();
  }
}

}  // namespace
}  // namespace lv::dial
