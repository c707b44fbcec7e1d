/*
 * Table-tests Target on canonical IPv4 text and bracketed IPv6 text, on ports 1 and 65535 at the
 * edges, and on refusals for ports 0 and 65536, a host name, a zone on IPv4, an empty zone and an
 * already bracketed address.
 */
#include "adapter/tcp/target.h"

#include <gtest/gtest.h>

namespace lv::tcp::live {
namespace {

TEST(Target, FormsAndRefusals) {
  struct Case {
    std::string address;
    int port;
    std::string want;  // the text, or the error's text
    bool ok;
  };
  const std::vector<Case> cases{
      {"192.0.2.1", 443, "192.0.2.1:443", true},
      {"2001:DB8:0:0::1", 8443, "[2001:db8::1]:8443", true},
      {"::1", 1, "[::1]:1", true},
      {"fe80::1%eth0", 65535, "[fe80::1%eth0]:65535", true},
      {"192.0.2.1", 0, "0 is not a port", false},
      {"192.0.2.1", 65536, "65536 is not a port", false},
      {"example.com", 443, "\"example.com\" is not an IP address", false},
      {"192.0.2.1%eth0", 443, "\"192.0.2.1%eth0\" is not an IP address", false},
      {"fe80::1%", 443, "\"fe80::1%\" is not an IP address", false},
      {"[::1]", 443, "\"[::1]\" is not an IP address", false},
  };
  for (const auto& c : cases) {
    auto got = Target(c.address, c.port);
    // ASSERT stops the test on a mismatch, so the next line never dereferences the wrong side of
    // the result.
    ASSERT_EQ(got.has_value(), c.ok) << c.address;
    EXPECT_EQ(c.ok ? *got : got.error().Text(), c.want);
  }
}

}  // namespace
}  // namespace lv::tcp::live
