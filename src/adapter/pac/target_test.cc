/*
 * Checks Target on default ports, an explicit port and an IPv6 literal. It also checks each
 * refusal: a non-web scheme by its error id, and a hostless address, an out-of-range port and an
 * unparsable address by their exact text.
 */
#include "adapter/pac/target.h"

#include <gtest/gtest.h>

namespace lv::pac {
namespace {

TEST(Target, FetchAddresses) {
  EXPECT_EQ(*Target("http://wpad.example/proxy.pac"), "wpad.example:80");
  EXPECT_EQ(*Target("https://pac.example/p.pac"), "pac.example:443");
  // The IPv6 host comes back bracketed, so its colons cannot be confused with the one before the
  // port.
  EXPECT_EQ(*Target("http://[2001:db8::2]:8080/p"), "[2001:db8::2]:8080");

  auto file = Target("file:///etc/proxy.pac");
  ASSERT_FALSE(file);
  EXPECT_TRUE(Is(file.error(), kErrSchemeRefused));
  EXPECT_EQ(
      Target("http:///p").error().Text(),
      R"("http:///p" names no host, so there is nowhere to fetch an automatic configuration script from)");
  // 70000 gets past URL parsing and is refused only by Target's own range check, as the "asks for
  // port" text shows.
  EXPECT_EQ(Target("http://h:70000/").error().Text(),
            R"("http://h:70000/" asks for port "70000", which is not a port)");
  EXPECT_EQ(Target("http://h:x/").error().Text(),
            R"("http://h:x/" is not an address an automatic configuration script could be fetched from)");
}

}  // namespace
}  // namespace lv::pac
