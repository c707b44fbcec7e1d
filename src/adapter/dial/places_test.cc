#include "adapter/dial/places.h"

#include <gtest/gtest.h>

namespace lv::dial {
namespace {

// What PlacesOf gave, in one line, and every decision the permission made on the way.
struct Outcome {
  std::string places;  // "a b :port", or "refused <address>", or "failed"
  std::vector<std::string> asked;
  int lookups = 0;
};

Outcome Try(std::string_view host_port, std::vector<std::string> allowed,
            Result<std::vector<std::string>> resolved) {
  auto targets = std::make_shared<allowed::Targets>();
  for (const auto& a : allowed) EXPECT_TRUE(targets->Allow(a, allowed::kProxy));
  Outcome o;
  auto permission = MakePermission(targets, [&](const std::string& a, bool) { o.asked.push_back(a); });
  Lookup lookup = [&](const Context&, const std::string& name) {
    ++o.lookups;
    EXPECT_EQ(name, "proxy.test");
    return resolved;
  };
  auto got = PlacesOf(Context(), permission, lookup, host_port);
  if (!got) {
    // A refusal names the address it refused: "connecting to <address> was refused: ...".
    const std::string text = got.error().Text();
    const std::string_view lead = "connecting to ";
    const auto end = text.find(" was refused");
    const bool refused =
        got.error().Is(kErrRefusedByRule) && text.starts_with(lead) && end != std::string::npos;
    o.places = refused ? "refused " + text.substr(lead.size(), end - lead.size()) : "failed";
    return o;
  }
  for (const auto& a : got->addresses) o.places += a + " ";
  o.places += ":" + std::to_string(got->port);
  return o;
}

TEST(PlacesOf, ANameIsAdmittedBeforeItIsLookedUp) {
  using V = std::vector<std::string>;
  const V two{"192.0.2.7", "2001:DB8::7"};
  struct Case {
    std::string_view host_port;
    V allowed;
    Result<V> resolved;
    std::string want;
    V asked;
    int lookups;
  };
  // clang-format off
  const Case cases[] = {
    // A literal is its own place: nothing is looked up.
    {"192.0.2.1:3128", {"192.0.2.1:3128"}, two, "192.0.2.1 :3128", {"192.0.2.1:3128"}, 0},
    {"[2001:db8::1]:3128", {"[2001:db8::1]:3128"}, two, "2001:db8::1 :3128", {"[2001:db8::1]:3128"}, 0},
    // An admitted name: its addresses derive from it, in the order the lookup gave them, and each
    // must be admitted too, as the dial to it would be.
    {"proxy.test:3128", {"proxy.test:3128", "192.0.2.7:3128", "[2001:db8::7]:3128"}, two, "192.0.2.7 2001:DB8::7 :3128", {"proxy.test:3128", "192.0.2.7:3128", "[2001:db8::7]:3128"}, 1},
    {"proxy.test:3128", {"proxy.test:3128"}, two, "refused 192.0.2.7:3128", {"proxy.test:3128", "192.0.2.7:3128"}, 1},
    {"proxy.test:3128", {"proxy.test:3128", "192.0.2.7:3128"}, two, "refused [2001:db8::7]:3128", {"proxy.test:3128", "192.0.2.7:3128", "[2001:db8::7]:3128"}, 1},
    {"proxy.test:3128", {"proxy.test:3128", "192.0.2.7:3128", "[2001:db8::7]:3128"}, V{"192.0.2.7", "not an address"}, "failed", {"proxy.test:3128"}, 1},
    // A name not admitted is not even looked up.
    {"proxy.test:3128", {"192.0.2.7:3128", "[2001:db8::7]:3128"}, two, "refused proxy.test:3128", {"proxy.test:3128"}, 0},
    {"proxy.test:3128", {"proxy.test:3128"}, V{}, ":3128", {"proxy.test:3128"}, 1},
    {"proxy.test:3128", {"proxy.test:3128"}, Fail("no such name"), "failed", {"proxy.test:3128"}, 1},
    // Read only once admitted, and then refused for what it is.
    {"proxy.test", {"proxy.test"}, two, "failed", {"proxy.test"}, 0},
    {"proxy.test:", {"proxy.test:"}, two, "failed", {"proxy.test:"}, 0},
    {"proxy.test:http", {"proxy.test:http"}, two, "failed", {"proxy.test:http"}, 0},
    {"proxy.test:0", {"proxy.test:0"}, two, "failed", {"proxy.test:0"}, 0},
    {":3128", {":3128"}, two, "failed", {":3128"}, 0},
    {"2001:db8::1:3128", {"2001:db8::1:3128"}, two, "failed", {"2001:db8::1:3128"}, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto o = Try(c.host_port, c.allowed, c.resolved);
    EXPECT_EQ(o.places, c.want) << c.host_port;
    EXPECT_EQ(o.asked, c.asked) << c.host_port;
    EXPECT_EQ(o.lookups, c.lookups) << c.host_port;
  }
}

// The vouch hears a name's addresses before the permission is asked about them, so what it admits
// is reached; it hears nothing of a literal or of a name the permission refused.
TEST(PlacesOf, TheVouchIsToldBeforeTheAddressesAreChecked) {
  auto targets = std::make_shared<allowed::Targets>();
  ASSERT_TRUE(targets->Allow("proxy.test:3128", allowed::kProxy));
  std::vector<std::string> heard;
  Vouch vouch = [&](const std::string& host_port, const std::vector<std::string>& places) {
    heard.push_back(host_port);
    for (const auto& p : places) EXPECT_TRUE(targets->Allow(p, allowed::kProxy));
  };
  Lookup lookup = [](const Context&, const std::string&) -> Result<std::vector<std::string>> {
    return std::vector<std::string>{"192.0.2.7", "2001:DB8::7"};
  };
  const auto permission = MakePermission(targets);
  auto got = PlacesOf(Context(), permission, lookup, "proxy.test:3128", vouch);
  ASSERT_TRUE(got) << got.error().Text();
  EXPECT_EQ(got->addresses, (std::vector<std::string>{"192.0.2.7", "2001:DB8::7"}));
  EXPECT_EQ(targets->Permits("[2001:db8::7]:3128"), allowed::kProxy);
  EXPECT_FALSE(PlacesOf(Context(), permission, lookup, "other.test:3128", vouch));
  EXPECT_TRUE(PlacesOf(Context(), permission, lookup, "192.0.2.7:3128", vouch));
  EXPECT_EQ(heard, std::vector<std::string>{"proxy.test:3128"});
}

TEST(PlacesOf, NoPermissionOrNoLookup) {
  auto none = PlacesOf(Context(), nullptr, nullptr, "192.0.2.1:3128");
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().Is(kErrRefusedByRule));
  Permission any = [](const std::string&) -> Result<void> { return {}; };
  auto literal = PlacesOf(Context(), any, nullptr, "192.0.2.1:3128");
  ASSERT_TRUE(literal);
  EXPECT_EQ(literal->addresses, std::vector<std::string>{"192.0.2.1"});
  auto name = PlacesOf(Context(), any, nullptr, "proxy.test:3128");
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error().Text(), "no way to look names up was supplied, so proxy.test was not");
}

}  // namespace
}  // namespace lv::dial
