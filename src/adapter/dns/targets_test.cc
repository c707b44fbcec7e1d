#include "adapter/dns/targets.h"

#include <gtest/gtest.h>

namespace lv::dns {
namespace {

TEST(Targets, CanonicalAndRawForms) {
  EXPECT_EQ(*Target("192.0.2.53"), "192.0.2.53:53");
  EXPECT_EQ(*Target("0:0:0:0:0:0:0:0001"), "[::1]:53");
  EXPECT_EQ(RawTarget("0:0:0:0:0:0:0:0001"), "[0:0:0:0:0:0:0:0001]:53");  // differs, so both are allowed
  EXPECT_EQ(RawTarget("192.0.2.53"), "192.0.2.53:53");
  EXPECT_FALSE(Target("dns.example"));
  EXPECT_EQ(*Target("FE80::53%eth0"), "[fe80::53%eth0]:53");  // a link-local resolver keeps its zone
  EXPECT_EQ(RawTarget("fe80::53%eth0"), "[fe80::53%eth0]:53");
  EXPECT_EQ(PlatformFallbackResolvers(), (std::vector<std::string>{"127.0.0.1:53", "[::1]:53"}));
}

}  // namespace
}  // namespace lv::dns
