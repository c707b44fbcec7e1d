/*
 * Table-driven checks of the TCP layer's two text builders, comparing each output with the whole
 * expected string.
 */
#include <gtest/gtest.h>

#include "core/tcp/internal.h"

namespace lv::tcp {
namespace {

TEST(Detail, NotFinished) {
  struct Case {
    int skipped, refused, addresses;
    std::string why;
  };
  // One case per branch of NotFinishedDetail: skipped only, both causes, and refused only.
  const std::vector<Case> cases{
      {3, 0, 4, "3 of 4 were never tried, because this layer ran out of its own time budget first"},
      {1, 2, 4,
       "1 of 4 were never tried because this layer ran out of its own time budget, and 2 more were refused by this run's own rule about where it may connect"},
      {0, 2, 2,
       "2 of 2 were never tried, because this run's own rule about where it may connect refused them"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NotFinishedDetail(c.skipped, c.refused, c.addresses),
              "no address accepted a connection, and this layer did not finish trying: " + c.why +
                  " - so this is a limit of this run rather than a finding about those addresses");
  }
}

TEST(Detail, FamilyNote) {
  struct Case {
    std::vector<std::string> addresses;
    std::string want;
  };
  // The mapped and zoned IPv6 cases show that the family follows how the literal was written. The
  // last case shows that a host name, a zoned IPv4 address and an empty zone count in neither
  // family, so no note appears.
  const std::vector<Case> cases{
      {{"192.0.2.1", "192.0.2.2"}, ""},
      {{"2001:db8::1"}, ""},
      {{"192.0.2.1", "2001:db8::1", "2001:db8::2"}, ", across 1 IPv4 and 2 IPv6"},
      {{"192.0.2.1", "::ffff:192.0.2.1"}, ", across 1 IPv4 and 1 IPv6"},
      {{"192.0.2.1", "fe80::1%eth0"}, ", across 1 IPv4 and 1 IPv6"},
      // Texts that are not literals are left out of both counts.
      {{"192.0.2.1", "example.com", "192.0.2.1%eth0", "fe80::1%"}, ""},
  };
  for (const auto& c : cases) {
    // The streamed size and last address identify which case failed.
    EXPECT_EQ(FamilyNote(c.addresses), c.want) << c.addresses.size() << " " << c.addresses.back();
  }
}

}  // namespace
}  // namespace lv::tcp
