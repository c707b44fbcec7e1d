/*
 * Checks the registry walk and its two helpers against the in-memory registry: SplitServers on its
 * separators, StringValue on value types, and RegistryWalk on which keys it opens, the order of
 * the servers it gathers, and what a failed listing leaves it with.
 */
#include "adapter/dns/registry.h"

#include <gtest/gtest.h>

#include "adapter/dns/registry_fake_test.h"

namespace lv::dns {
namespace {

using L = std::vector<std::string>;

// The paths the walk opens below HKEY_LOCAL_MACHINE; each interface key is one of their sub-keys,
// joined on with a backslash.
const std::string kTcpip = R"(SYSTEM\CurrentControlSet\Services\Tcpip\Parameters)";
const std::string kTcpip6 = R"(SYSTEM\CurrentControlSet\Services\Tcpip6\Parameters)";
const std::string kInterfaces = kTcpip + R"(\Interfaces)";
const std::string kInterfaces6 = kTcpip6 + R"(\Interfaces)";

TEST(SplitServers, BlanksCommasAndSemicolons) {
  // Each pair is an input and the pieces expected from it; the last case shows that duplicates are
  // kept, not merged.
  const std::vector<std::pair<std::string, L>> cases{
      {"192.0.2.1, 192.0.2.2;192.0.2.3  2001:db8::4", {"192.0.2.1", "192.0.2.2", "192.0.2.3", "2001:db8::4"}},
      {" ,; ;,  ", {}},
      {"", {}},
      {"\t192.0.2.1\r\n", {"192.0.2.1"}},
      {"192.0.2.1\t192.0.2.2\n", {"192.0.2.1", "192.0.2.2"}},  // a tab is a blank too
      {"192.0.2.1,,192.0.2.1", {"192.0.2.1", "192.0.2.1"}},
  };
  for (const auto& [list, want] : cases) EXPECT_EQ(SplitServers(list), want) << list;
}

TEST(StringValue, OnlyStringsAreRead) {
  EXPECT_EQ(StringValue("NameServer", {kRegSz, "192.0.2.1"}).value(), "192.0.2.1");
  EXPECT_EQ(StringValue("NameServer", {kRegExpandSz, "%DNS%"}).value(), "%DNS%");
  // Every type other than the two string types fails, and the error names both the value and its
  // type number.
  for (std::uint32_t type : {0u, 3u, 4u, 7u, 11u}) {
    auto got = StringValue("DhcpNameServer", {type, "192.0.2.1"});
    ASSERT_FALSE(got) << type;
    EXPECT_EQ(got.error().Text(),
              "DhcpNameServer is stored as registry type " + std::to_string(type) +
                  " rather than as a string, so reading it as one would invent an answer");
  }
}

TEST(RegistryWalk, GlobalKeysThenEveryInterfaceInOrder) {
  std::vector<std::string> opened;
  auto open = FakeRegistry(
      {
          {kTcpip,
           {.values = {{"NameServer", Sz("192.0.2.1,192.0.2.2")}, {"DhcpNameServer", Sz("192.0.2.3")}}}},
          // Tcpip6's global key is missing: passed over.
          {kInterfaces, {.sub_keys = {"{B}", "{A}", "{gone}"}}},
          {kInterfaces + R"(\{B})",
           {.values = {{"DhcpNameServer", Sz("192.0.2.20")}, {"NameServer", Sz("192.0.2.10 192.0.2.1")}}}},
          {kInterfaces + R"(\{A})",
           {.values = {{"NameServer", RegistryValue{4, "\x01"}},  // a number: that value only is passed over
                       {"DhcpNameServer", RegistryValue{kRegExpandSz, "192.0.2.30"}}}}},
          {kInterfaces6, {.sub_keys = {"{C}"}}},
          {kInterfaces6 + R"(\{C})",
           {.values = {{"NameServer", Sz("")},
                       {"DhcpNameServer", Result<RegistryValue>(Fail("unreadable"))}}}},
      },
      &opened);
  RegistryServers got = RegistryWalk(open);
  EXPECT_FALSE(got.error);
  EXPECT_EQ(got.servers, (L{"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.10", "192.0.2.1", "192.0.2.20",
                            "192.0.2.30"}));
  // The missing Tcpip6 key and the vanished {gone} are still opened, then passed over without an
  // error.
  EXPECT_EQ(opened, (L{kTcpip, kTcpip6, kInterfaces, kInterfaces + R"(\{B})", kInterfaces + R"(\{A})",
                       kInterfaces + R"(\{gone})", kInterfaces6, kInterfaces6 + R"(\{C})"}));
}

TEST(RegistryWalk, AFailedListingEndsTheWalkWithWhatItFound) {
  auto open = FakeRegistry({
      {kTcpip6, {.values = {{"NameServer", Sz("2001:db8::53")}}}},
      {kInterfaces, {.sub_keys = {"{A}"}}},
      {kInterfaces + R"(\{A})", {.values = {{"NameServer", Sz("192.0.2.1")}}}},
      {kInterfaces6, {.sub_keys = {"{B}", "{C}"}, .listing_fails_at = 1}},
      {kInterfaces6 + R"(\{B})", {.values = {{"NameServer", Sz("2001:db8::1")}}}},
  });
  RegistryServers got = RegistryWalk(open);
  // {B} sits at index 0, before the failing index, yet its server is absent: the Tcpip6 listing
  // must finish before any of its interfaces is read.
  EXPECT_EQ(got.servers, (L{"2001:db8::53", "192.0.2.1"}));
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->Text(), "listing adapters under " + kInterfaces6 + ": access is denied");

  // With no keys, every open yields null and is passed over, so the walk ends empty and without an
  // error.
  EXPECT_EQ(RegistryWalk(FakeRegistry({})).servers, L{});
  EXPECT_FALSE(RegistryWalk(FakeRegistry({})).error);
}

}  // namespace
}  // namespace lv::dns
