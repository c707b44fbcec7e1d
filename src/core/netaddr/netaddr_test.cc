#include "core/netaddr/netaddr.h"

#include <gtest/gtest.h>

namespace lv::netaddr {
namespace {

TEST(ParseIP, RoundTrips) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"192.0.2.1", "192.0.2.1"},
      {"0.0.0.0", "0.0.0.0"},
      {"2001:DB8::1", "2001:db8::1"},
      {"::", "::"},
      {"::1", "::1"},
      {"1::", "1::"},
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},     // first of two equal runs
      {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},  // a single zero group stays
      {"::ffff:192.0.2.1", "::ffff:192.0.2.1"},          // mapped: the dotted quad stays (RFC 5952 section 5)
      {"::FFFF:c000:0201", "::ffff:192.0.2.1"},
      {"::ffff:0:0", "::ffff:0.0.0.0"},
      {"::1:ffff:c000:201", "::1:ffff:c000:201"},  // not mapped
      {"::c000:201", "::c000:201"},                // the old compatible form is not written as a quad
      {"fe80::1:2:3:4", "fe80::1:2:3:4"},
  };
  for (const auto& c : cases) {
    auto ip = ParseIP(c.in);
    ASSERT_TRUE(ip) << c.in;
    EXPECT_EQ(String(*ip), c.out) << c.in;
  }
}

TEST(ParseIP, Refusals) {
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1.2.3.4 ", "example.org",
                          "10.1", ":::", "1:2:3:4:5:6:7:8:9", "1::2::3", "12345::", "[::1]", "::1%eth0",
                          "1:2:3:4:5:6:7::8", "g::1", "1:"}) {
    EXPECT_FALSE(ParseIP(bad)) << bad;
  }
}

TEST(JoinHostPort, BracketsOnlyIPv6) {
  EXPECT_EQ(JoinHostPort("example.org", "443"), "example.org:443");
  EXPECT_EQ(JoinHostPort("2001:db8::1", "53"), "[2001:db8::1]:53");
}

}  // namespace
}  // namespace lv::netaddr
