#include <net/if.h>

#include <gtest/gtest.h>

#include "adapter/dial/endpoint.h"
#include "adapter/dial/zone.h"

namespace lv::dial {
namespace {

// A zone names an interface ("fe80::1%lo") or gives its index ("fe80::1%1"); either becomes the
// socket address's scope, and anything else is refused by identity before a socket is made.
TEST(Zone, NamesOrIndexesAnInterface) {
  const unsigned lo = ::if_nametoindex("lo");
  ASSERT_NE(lo, 0u);
  for (const std::string& zone : {std::string("lo"), std::to_string(lo)}) {
    auto ep = EndpointOf("[fe80::53%" + zone + "]:53");
    ASSERT_TRUE(ep) << zone << ": " << ep.error().Text();
    EXPECT_EQ(reinterpret_cast<const sockaddr_in6*>(&ep->addr)->sin6_scope_id, lo) << zone;
  }
  for (const std::string zone : {"nosuch0", "4000000000", "0", "LO", "1x"}) {
    auto index = ZoneIndex(zone);
    ASSERT_FALSE(index) << zone;
    EXPECT_TRUE(index.error().Is(kErrNoSuchZone)) << zone << ": " << index.error().Text();
  }
  EXPECT_EQ(ZoneIndex("nosuch0").error().Text(), "the zone \"nosuch0\" names no interface of this machine");
}

}  // namespace
}  // namespace lv::dial
