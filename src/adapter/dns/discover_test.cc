/*
 * Checks Discover against a fake registry and scripted reports. The to-ask list must copy the
 * report exactly, and the known list must merge report and registry without empties or repeats. A
 * report that cannot be read fails the whole call.
 */
#include "adapter/dns/discover.h"

#include <gtest/gtest.h>

#include "adapter/dns/registry_fake_test.h"

namespace lv::dns {
namespace {

using L = std::vector<std::string>;

const std::string kTcpip = R"(SYSTEM\CurrentControlSet\Services\Tcpip\Parameters)";
const std::string kInterfaces = kTcpip + R"(\Interfaces)";
const std::string kInterfaces6 = R"(SYSTEM\CurrentControlSet\Services\Tcpip6\Parameters\Interfaces)";

// Wraps a fixed list as the reported-servers source; the list is captured by value, so each call
// returns the same servers.
std::function<Result<L>()> Reporting(L servers) {
  return [servers] { return Result<L>(servers); };
}

TEST(Discover, AsksWhatTheReportSaysAndKnowsEverything) {
  struct Case {
    std::string name;
    L reported;
    std::map<std::string, FakeKey> registry;
    L to_ask, known;
    std::string from;
  };
  // The From text expected whenever the registry walk ends without error, even when nothing was
  // reported.
  const std::string both = "GetNetworkParams and the registry";
  const std::vector<Case> cases{
      {"a resolver reported twice is asked twice and known once",
       {"192.0.2.1", "192.0.2.2", "192.0.2.1"},
       {},
       {"192.0.2.1", "192.0.2.2", "192.0.2.1"},
       {"192.0.2.1", "192.0.2.2"},
       both},
      {"per-interface servers and repeats across the registry",
       {"192.0.2.1"},
       {{kTcpip, {.values = {{"NameServer", Sz("")}, {"DhcpNameServer", Sz("192.0.2.1")}}}},
        {kInterfaces, {.sub_keys = {"{A}", "{B}"}}},
        {kInterfaces + R"(\{A})", {.values = {{"NameServer", Sz("192.0.2.7;2001:db8::7")}}}},
        {kInterfaces + R"(\{B})",
         {.values = {{"NameServer", RegistryValue{4, ""}},
                     {"DhcpNameServer", Sz("2001:db8::7 192.0.2.8")}}}}},
       {"192.0.2.1"},
       {"192.0.2.1", "192.0.2.7", "2001:db8::7", "192.0.2.8"},
       both},
      {"nothing reported, the registry lists some",
       {},
       {{kTcpip, {.values = {{"NameServer", Sz("192.0.2.9")}}}}},
       {},
       {"192.0.2.9"},
       both},
      {"a registry that fails part of the way still counts",
       {"192.0.2.1"},
       {{kInterfaces, {.sub_keys = {"{A}"}}},
        {kInterfaces + R"(\{A})", {.values = {{"NameServer", Sz("192.0.2.4")}}}},
        {kInterfaces6, {.listing_fails_at = 0}}},
       {"192.0.2.1"},
       {"192.0.2.1", "192.0.2.4"},
       "GetNetworkParams only, because the registry could not be read: listing adapters under " +
           kInterfaces6 + ": access is denied"},
  };
  for (const auto& c : cases) {
    auto ns = Discover({.reported = Reporting(c.reported), .registry = FakeRegistry(c.registry)});
    ASSERT_TRUE(ns) << c.name;
    EXPECT_EQ(ns->to_ask, c.to_ask) << c.name;
    EXPECT_EQ(ns->known, c.known) << c.name;
    EXPECT_EQ(ns->from, c.from) << c.name;
    // Discover never trims, so the limit and repeat counters stay zero even when the report names
    // a server twice.
    EXPECT_EQ(ns->beyond_limit, 0) << c.name;
    EXPECT_EQ(ns->repeated, 0) << c.name;
  }
}

TEST(Discover, AReportThatCannotBeReadFails) {
  auto ns = Discover({.reported = [] { return Result<L>(Fail("GetNetworkParams returned 87")); },
                      .registry = FakeRegistry({{kTcpip, {.values = {{"NameServer", Sz("192.0.2.9")}}}}})});
  ASSERT_FALSE(ns);
  EXPECT_EQ(ns.error().Text(), "asking Windows which resolvers the stack uses: GetNetworkParams returned 87");
  // An empty ResolverSources has no report function, so it fails as well.
  EXPECT_FALSE(Discover({}));
}

}  // namespace
}  // namespace lv::dns
