#include "adapter/dns/system.h"

#include <netdb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "adapter/dns/fake_source_test.h"

namespace lv::dns {
namespace {

using std::chrono::milliseconds;
using L = std::vector<std::string>;

dial::Permission allowing(L addresses) {
  auto targets = std::make_shared<allowed::Targets>();
  for (const auto& a : addresses) (void)targets->Allow(a, allowed::Resolver);
  return dial::MakePermission(std::make_shared<const allowed::Targets>(targets->Frozen()));
}

PlatformResolvers listing(L resolvers) {
  return [resolvers]() -> Result<L> { return resolvers; };
}

resolve::SystemAnswer lookUp(const resolve::SystemLookup& system, milliseconds budget = milliseconds(2000)) {
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), budget);
  auto got = system(ctx, "www.example.org");
  cancel();
  return got;
}

TEST(System, RunsOnlyWhenEveryResolverItMayUseIsAllowed) {
  struct Case {
    std::string name;
    dial::Permission mayReach;
    PlatformResolvers resolvers;
    report::NoAnswer want;
  };
  const std::vector<Case> cases{
      {"all allowed",
       allowing({"192.0.2.53:53", "[2001:db8::53]:53"}),
       listing({"192.0.2.53", "2001:db8::53"}),
       {}},
      {"one not allowed", allowing({"192.0.2.53:53"}), listing({"192.0.2.53", "192.0.2.54"}),
       report::NoAnswerRefusedByRule},
      {"one not an address", allowing({"192.0.2.53:53"}), listing({"192.0.2.53", "fe80::1%eth0"}),
       report::NoAnswerRefusedByRule},
      {"list unreadable", allowing({"192.0.2.53:53"}), [] { return Result<L>(Fail("unreadable")); },
       report::NoAnswerRefusedByRule},
      {"no rule", nullptr, listing({"192.0.2.53"}), report::NoAnswerRefusedByRule},
  };
  for (const auto& c : cases) {
    int calls = 0;
    auto got = lookUp(System(c.mayReach, c.resolvers, [&calls](const std::string&) {
      ++calls;
      return PlatformAnswer{{"192.0.2.1"}, 0};
    }));
    EXPECT_EQ(got.NoAnswer, c.want) << c.name;
    EXPECT_TRUE(got.ViaPlatform) << c.name;
    EXPECT_EQ(calls, c.want.empty() ? 1 : 0) << c.name;
    EXPECT_EQ(got.Addresses, c.want.empty() ? L{"192.0.2.1"} : L{}) << c.name;
  }
}

TEST(System, AnswerCodes) {
  const std::vector<std::pair<int, report::NoAnswer>> cases{
      {EAI_NONAME, {}},  // the name does not exist: an answer
      {EAI_NODATA, {}},
      {EAI_AGAIN, report::NoAnswerTimeout},
      {EAI_FAIL, report::NoAnswerTransportError},
      {EAI_SYSTEM, report::NoAnswerTransportError},
  };
  for (const auto& [code, want] : cases) {
    auto got =
        lookUp(System(allowing({"192.0.2.53:53"}), listing({"192.0.2.53"}), [code](const std::string&) {
          return PlatformAnswer{{"192.0.2.9"}, code};
        }));
    EXPECT_EQ(got.NoAnswer, want) << gai_strerror(code);
    EXPECT_EQ(got.TryAgain, code == EAI_AGAIN) << gai_strerror(code);
    EXPECT_TRUE(got.Addresses.empty()) << gai_strerror(code);
  }
}

TEST(System, AbandonsALookupThatOutlivesTheContext) {
  // The stuck lookup holds only what it was given; the test lets it go at the end.
  auto release = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::promise<void>>();
  auto gate = release->get_future().share();
  auto done = finished->get_future();
  auto system =
      System(allowing({"192.0.2.53:53"}), listing({"192.0.2.53"}), [gate, finished](const std::string&) {
        gate.wait_for(std::chrono::seconds(5));
        finished->set_value();
        return PlatformAnswer{{"192.0.2.1"}, 0};
      });

  const auto started = Context::Clock::now();
  auto timedOut = lookUp(system, milliseconds(100));
  EXPECT_LT(Context::Clock::now() - started, milliseconds(1000));
  EXPECT_EQ(timedOut.NoAnswer, report::NoAnswerTimeout);

  auto [ctx, cancel] = Context::WithCancel(Context::Background());
  cancel();
  EXPECT_EQ(system(ctx, "www.example.org").NoAnswer, report::NoAnswerTransportError);

  release->set_value();
  EXPECT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(ResolvConfResolvers, WhatGlibcWillAsk) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> files;
    L want;
  };
  const std::vector<Case> cases{
      {"first three",
       {{"/etc/resolv.conf",
         "nameserver 192.0.2.1\nnameserver 192.0.2.2\nnameserver 192.0.2.3\n"
         "nameserver 192.0.2.4\n"}},
       {"192.0.2.1", "192.0.2.2", "192.0.2.3"}},
      {"none listed", {{"/etc/resolv.conf", "options ndots:2\n"}}, {"127.0.0.1"}},
      {"no file", {}, {"127.0.0.1"}},
  };
  for (const auto& c : cases) {
    auto got = ResolvConfResolvers(FakeFiles(c.files))();
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, c.want) << c.name;
  }
  auto broken =
      ResolvConfResolvers([](const std::string&) -> Result<file::Reader> { return Fail("denied"); })();
  EXPECT_FALSE(broken);
}

// Address literals are answered by glibc itself, so this touches no resolver.
TEST(Getaddrinfo, LiteralsComeBackInCanonicalText) {
  for (auto [name, want] : {std::pair{"127.0.0.1", "127.0.0.1"}, {"0:0::1", "::1"}}) {
    PlatformAnswer got = Getaddrinfo(name);
    EXPECT_EQ(got.code, 0) << name;
    EXPECT_EQ(got.addresses, L{want}) << name;
  }
}

}  // namespace
}  // namespace lv::dns
