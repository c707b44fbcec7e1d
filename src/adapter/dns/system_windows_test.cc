#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "adapter/dns/enumerate.h"
#include "adapter/dns/system.h"
#include "adapter/dns/system_fake_test.h"

namespace lv::dns {
namespace {

using L = std::vector<std::string>;

TEST(System, WinsockAnswerCodes) {
  const std::vector<std::pair<int, report::NoAnswer>> cases{
      {WSAHOST_NOT_FOUND, {}},  // the name does not exist: an answer
      {WSANO_DATA, {}},
      {WSATRY_AGAIN, report::kNoAnswerTimeout},
      {WSANO_RECOVERY, report::kNoAnswerTransportError},
      {WSAEAFNOSUPPORT, report::kNoAnswerTransportError},
  };
  for (const auto& [code, want] : cases) {
    auto got = LookUpAnswering(code);
    EXPECT_EQ(got.no_answer, want) << code;
    EXPECT_EQ(got.try_again, code == WSATRY_AGAIN) << code;
    EXPECT_TRUE(got.addresses.empty()) << code;
  }
}

// The hosts file answers this name, so no resolver is asked.
TEST(Getaddrinfo, LocalhostThroughWinsock) {
  PlatformAnswer got = Getaddrinfo("localhost");
  ASSERT_EQ(got.code, 0);
  ASSERT_FALSE(got.addresses.empty());
  for (const auto& a : got.addresses) EXPECT_TRUE(a == "127.0.0.1" || a == "::1") << a;
}

// The list is the machine's own; what holds on every machine is how its parts relate.
TEST(Enumerate, TheMachinesOwnList) {
  auto ns = Enumerate(nullptr);
  ASSERT_TRUE(ns) << ns.error().Text();
  EXPECT_TRUE(ns->from == "GetNetworkParams and the registry" ||
              ns->from.starts_with("GetNetworkParams only, because the registry could not be read: "))
      << ns->from;
  for (const auto& a : ns->to_ask) {
    EXPECT_FALSE(a.empty());
    EXPECT_NE(std::find(ns->known.begin(), ns->known.end(), a), ns->known.end()) << a;
  }
  EXPECT_EQ(ns->beyond_limit, 0);
  EXPECT_EQ(ns->repeated, 0);

  auto resolvers = SystemResolvers(nullptr)();
  ASSERT_TRUE(resolvers) << resolvers.error().Text();
  EXPECT_EQ(*resolvers, ns->to_ask);
}

}  // namespace
}  // namespace lv::dns
