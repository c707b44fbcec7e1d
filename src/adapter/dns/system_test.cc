/*
 * Tests the lookup built by System. It may call the platform only when a permission exists and
 * every resolver the platform may ask has an allowed target. It must return a timeout within its
 * budget while the platform call is stuck. Getaddrinfo must turn address literals into canonical
 * text. The stuck call holds its own shared promises, so it can finish after the test's frames are
 * gone.
 */
#include "adapter/dns/system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "adapter/dns/system_fake_test.h"

namespace lv::dns {
namespace {

using std::chrono::milliseconds;
using L = std::vector<std::string>;

TEST(System, RunsOnlyWhenEveryResolverItMayUseIsAllowed) {
  struct Case {
    std::string name;
    dial::Permission may_reach;
    PlatformResolvers resolvers;
    report::NoAnswer want;
  };
  // Each resolver is checked in its port-53 target form, so the IPv6 one needs
  // "[2001:db8::53]:53". A resolver without an allowed target, an unreadable list or a null
  // permission each refuse the whole lookup.
  const std::vector<Case> cases{
      {"all allowed",
       Allowing({"192.0.2.53:53", "[2001:db8::53]:53"}),
       Listing({"192.0.2.53", "2001:db8::53"}),
       {}},
      {"one not allowed", Allowing({"192.0.2.53:53"}), Listing({"192.0.2.53", "192.0.2.54"}),
       report::kNoAnswerRefusedByRule},
      {"one not an address", Allowing({"192.0.2.53:53"}), Listing({"192.0.2.53", "fe80::1%eth0"}),
       report::kNoAnswerRefusedByRule},
      {"list unreadable", Allowing({"192.0.2.53:53"}), [] { return Result<L>(Fail("unreadable")); },
       report::kNoAnswerRefusedByRule},
      {"no rule", nullptr, Listing({"192.0.2.53"}), report::kNoAnswerRefusedByRule},
  };
  for (const auto& c : cases) {
    int calls = 0;
    auto got = LookUp(System(c.may_reach, c.resolvers, [&calls](const std::string&) {
      ++calls;
      return PlatformAnswer{{"192.0.2.1"}, 0};
    }));
    EXPECT_EQ(got.no_answer, c.want) << c.name;
    EXPECT_TRUE(got.via_platform) << c.name;
    // A refused lookup never reaches the platform, yet via_platform still reports the platform
    // path.
    EXPECT_EQ(calls, c.want.empty() ? 1 : 0) << c.name;
    EXPECT_EQ(got.addresses, c.want.empty() ? L{"192.0.2.1"} : L{}) << c.name;
  }
}

TEST(System, AbandonsALookupThatOutlivesTheContext) {
  // The stuck lookup holds only what it was given; the test lets it go at the end.
  auto release = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::promise<void>>();
  auto gate = release->get_future().share();
  auto done = finished->get_future();
  auto system =
      System(Allowing({"192.0.2.53:53"}), Listing({"192.0.2.53"}), [gate, finished](const std::string&) {
        gate.wait_for(std::chrono::seconds(5));
        finished->set_value();
        return PlatformAnswer{{"192.0.2.1"}, 0};
      });

  const auto started = Context::Clock::now();
  auto timed_out = LookUp(system, milliseconds(100));
  // The 100 ms budget must end the wait long before the stuck call's five-second gate opens.
  EXPECT_LT(Context::Clock::now() - started, milliseconds(1000));
  EXPECT_EQ(timed_out.no_answer, report::kNoAnswerTimeout);

  ScopedContext ctx{Context()};
  ctx.Cancel();
  // A context already cancelled before the call yields a transport error, not a timeout.
  EXPECT_EQ(system(ctx, "www.example.org").no_answer, report::kNoAnswerTransportError);

  release->set_value();
  // Opening the gate lets the abandoned call finish, and the test waits up to five seconds to see
  // it end.
  EXPECT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

// Address literals are answered by the lookup itself, so this touches no resolver.
TEST(Getaddrinfo, LiteralsComeBackInCanonicalText) {
  // An IPv6 literal comes back compressed: "0:0::1" becomes "::1".
  for (auto [name, want] : {std::pair{"127.0.0.1", "127.0.0.1"}, {"0:0::1", "::1"}}) {
    PlatformAnswer got = Getaddrinfo(name);
    EXPECT_EQ(got.code, 0) << name;
    EXPECT_EQ(got.addresses, L{want}) << name;
  }
}

}  // namespace
}  // namespace lv::dns
