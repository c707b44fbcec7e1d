/*
 * Drives Ask against the scripted fake::World connector. It checks the port checks, the verdicts
 * and details, the per-finding fields, how the time limits reach each attempt, and that input
 * order survives parallel attempts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "core/fanout/fanout.h"
#include "core/report/unfinished_test.h"
#include "core/tcp/fake_test.h"
#include "core/tcp/tcp.h"
#include "core/validate/validate.h"

namespace lv::tcp {
namespace {

using namespace std::chrono_literals;
using fake::Reply;

// The expected outcome word and the duration in whole milliseconds for one finding.
struct Want {
  std::string outcome;
  std::int64_t ms;
};

TEST(Ask, MissingPortsAndNoAddresses) {
  struct Case {
    std::string name;
    std::function<void(Input&)> spoil;
    status::Reason reason;
    std::string detail;
  };
  const std::vector<Case> cases{
      {"no connect", [](Input& in) { in.connect = nullptr; }, status::kProbeError,
       "no way to open a connection was supplied, so nothing about reachability was established"},
      {"no connect first, then no addresses", [](Input& in) { in.connect = nullptr, in.addresses = nullptr; },
       status::kProbeError,
       "no way to open a connection was supplied, so nothing about reachability was established"},
      {"no address source", [](Input& in) { in.addresses = nullptr; }, status::kProbeError,
       "no way to learn the addresses was supplied, so this layer could not know what to connect to"},
      {"nothing established",
       [](Input& in) { in.addresses = [] { return std::optional<std::vector<std::string>>(); }; },
       status::kNothingToCheck,
       "the layer before this one established no addresses, so there was nothing to connect to"},
      {"resolved to none",
       [](Input& in) { in.addresses = [] { return std::optional(std::vector<std::string>{}); }; },
       status::kNothingToCheck, "the name resolved to no address, so there was nothing to connect to"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::World w;
    w.replies["192.0.2.1"] = Reply{};
    Input in = w.InputFor({"192.0.2.1"});
    c.spoil(in);
    Result r = Ask(Context(), in);
    report::testing::ExpectNotStarted(r, c.reason, c.detail);
    // Zero calls proves that no connection was attempted before the early answer.
    EXPECT_EQ(w.calls, 0);
  }
}

TEST(Ask, OutcomesAndVerdicts) {
  struct Case {
    std::string name;
    std::vector<std::string> addresses;
    std::map<std::string, Reply> replies;
    status::Status status;
    status::Reason reason;
    std::string detail;
    std::vector<Want> want;
    std::vector<std::string> connected;
  };
  // 1234999us is expected as 1234 ms, so the duration is truncated, not rounded.
  const std::vector<Case> cases{
      {"one address accepts",
       {"192.0.2.1"},
       {{"192.0.2.1", {nullptr, 1234999us}}},
       status::kPass,
       {},
       "1 of 1 address(es) accepted a connection",
       {{"connected", 1234}},
       {"192.0.2.1"}},
      {"two IPv4 and one IPv6 refused",
       {"192.0.2.1", "2001:db8::1", "192.0.2.2"},
       {{"192.0.2.1", {&kErrRefused, 3ms}},
        {"2001:db8::1", {&kErrRefused}},
        {"192.0.2.2", {&kErrRefused, 41ms}}},
       status::kFail,
       {},
       "none of the 3 address(es) this name resolved to accepted a connection, across 2 IPv4 and 1 IPv6",
       {{"refused", 3}, {"refused", 0}, {"refused", 41}},
       {}},
      {"refused by rule and a time-out",
       {"192.0.2.1", "192.0.2.2"},
       {{"192.0.2.1", {&kErrRefusedByRule, 7ms}}, {"192.0.2.2", {&kErrTimeout, 2s}}},
       status::kUnknown,
       status::kProbeError,
       "no address accepted a connection, and this layer did not finish trying: 1 of 2 were never tried, because this run's own rule about where it may connect refused them - so this is a limit of this run rather than a finding about those addresses",
       {{"refused_by_rule", 0}, {"timeout", 2000}},
       {}},
      {"unknown error reads as reset, unreachable as such",
       {"192.0.2.1", "192.0.2.2", "192.0.2.3"},
       {{"192.0.2.2", {&kErrUnreachable}}, {"192.0.2.3", {&kErrReset}}},
       status::kFail,
       {},
       "none of the 3 address(es) this name resolved to accepted a connection",
       {{"reset", 0}, {"unreachable", 0}, {"reset", 0}},
       {}},
      {"connected in input order, a mapped address counts as IPv6",
       {"::ffff:192.0.2.9", "192.0.2.1", "2001:db8::5", "192.0.2.2"},
       {{"::ffff:192.0.2.9", {}}, {"192.0.2.1", {&kErrTimeout}}, {"2001:db8::5", {}}, {"192.0.2.2", {}}},
       status::kPass,
       {},
       "3 of 4 address(es) accepted a connection, across 2 IPv4 and 2 IPv6",
       {{"connected", 0}, {"timeout", 0}, {"connected", 0}, {"connected", 0}},
       {"::ffff:192.0.2.9", "2001:db8::5", "192.0.2.2"}},
      {"a clock that steps back gives zero",
       {"192.0.2.1"},
       {{"192.0.2.1", {&kErrRefused, -5s}}},
       status::kFail,
       {},
       "none of the 1 address(es) this name resolved to accepted a connection",
       {{"refused", 0}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::World w;
    w.replies = c.replies;
    Result r = Ask(fake::World::Ctx(), w.InputFor(c.addresses, 8443));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.detail, c.detail);
    EXPECT_EQ(r.connected, c.connected);
    // Each established connection is expected to be closed exactly once.
    EXPECT_EQ(w.closed, static_cast<int>(c.connected.size()));
    ASSERT_EQ(r.findings.size(), c.want.size());
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      const auto& f = r.findings[i];
      ASSERT_TRUE(f.tcp_connect.has_value());
      EXPECT_EQ(f.kind, report::kKindTcpConnect);
      EXPECT_EQ(f.source, report::kSourceDetected);
      EXPECT_EQ(f.tcp_connect->address, c.addresses[i]);
      EXPECT_EQ(f.tcp_connect->port, 8443);
      EXPECT_EQ(f.tcp_connect->outcome.String(), c.want[i].outcome) << i;
      EXPECT_EQ(f.tcp_connect->duration_ms, c.want[i].ms) << i;
      // Every finding must also pass the schema validator.
      EXPECT_EQ(validate::Breach(f), std::nullopt) << i;
      EXPECT_EQ(f.summary,
                c.addresses[i] + " on port 8443: " + std::string(f.tcp_connect->outcome.Meaning()));
    }
  }
}

TEST(Ask, SummaryUsesTheOutcomeMeaning) {
  fake::World w;
  w.replies["192.0.2.1"] = Reply{};
  Result r = Ask(Context(), w.InputFor({"192.0.2.1"}));
  ASSERT_EQ(r.findings.size(), 1u);
  // Without an explicit port, InputFor yields 443.
  EXPECT_EQ(r.findings[0].summary, "192.0.2.1 on port 443: the connection was established");
}

// A layer that could not finish says why and hands nothing on.
TEST(Ask, UnfinishedWalks) {
  // Expected when both addresses are left untried for lack of budget: "2 of 2 were never tried".
  const std::string out_of_time =
      "no address accepted a connection, and this layer did not finish trying: 2 of 2 were never tried, because this layer ran out of its own time budget first - so this is a limit of this run rather than a finding about those addresses";
  for (const auto& c : report::testing::UnfinishedCases(out_of_time)) {
    SCOPED_TRACE(c.name);
    fake::World w;
    // The throwing variant uses a second IPv4 address, and the other uses an IPv6 one.
    const std::string second = c.second_throws ? "192.0.2.2" : "2001:db8::1";
    w.replies = {{"192.0.2.1", {}}, {second, {}}};
    if (c.second_throws) w.replies[second].during = [](const Context&) { throw std::runtime_error("boom"); };
    ScopedContext ctx{Context(), c.allowed};
    Result r = Ask(ctx, w.InputFor({"192.0.2.1", second}));
    report::testing::ExpectUnfinished(c, r, w.calls);
    EXPECT_TRUE(r.connected.empty());
    for (const auto& f : r.findings) {
      // Even an address that had a scripted reply must come back as not attempted with 0 ms once
      // the layer is unfinished.
      EXPECT_EQ(f.tcp_connect->outcome, report::kOutcomeNotAttempted);
      EXPECT_EQ(f.tcp_connect->duration_ms, 0);
    }
  }
}

// Each attempt gets the smaller of its own limit and what the layer has left, and no deadline when
// neither bounds it.
TEST(Ask, AttemptAllowance) {
  struct Case {
    std::string name;
    std::optional<std::chrono::seconds> layer;
    std::chrono::seconds per_address;
    std::optional<std::chrono::seconds> most;  // nullopt: no deadline at all
  };
  // A zero or negative per-address limit means no limit of its own. The attempt then sees only the
  // layer's remaining time, or no deadline at all.
  const std::vector<Case> cases{
      {"run has less left than the attempt limit", 4s, 10s, 4s},
      {"attempt limit is smaller", 25s, 10s, 10s},
      {"no attempt limit", 4s, 0s, 4s},
      {"negative attempt limit", 4s, -1s, 4s},
      {"only the attempt limit", std::nullopt, 10s, 10s},
      {"unlimited", std::nullopt, 0s, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedContext layer_ctx{Context(), c.layer};
    std::optional<Context::Clock::duration> seen;
    bool saw_deadline = false;
    fake::World w;
    w.replies["192.0.2.1"] = Reply{nullptr, {}, [&](const Context& ctx) {
                                     saw_deadline = ctx.Deadline().has_value();
                                     seen = ctx.Remaining();
                                   }};
    Input in = w.InputFor({"192.0.2.1"});
    in.per_address = c.per_address;
    Ask(layer_ctx, in);
    EXPECT_EQ(saw_deadline, c.most.has_value());
    if (c.most) {
      ASSERT_TRUE(seen.has_value());
      // Remaining is read a little after the context is made, so it must lie within one second
      // below the expected bound.
      EXPECT_LE(*seen, *c.most);
      EXPECT_GT(*seen, *c.most - 1s);
    }
  }
}

// Later addresses finish first; the findings still follow the input, and no more than a wave is in flight.
TEST(Ask, NineAddressesKeepInputOrder) {
  std::vector<std::string> addresses;
  fake::World w;
  std::atomic<int> in_flight{0}, most{0};
  for (int i = 0; i < 9; ++i) {
    auto a = fmt::format("192.0.2.{}", i + 1);
    addresses.push_back(a);
    // Delays run from 18 ms down to 2 ms, so later addresses finish first. Odd indexes are
    // refused, which leaves 5 of 9 connected.
    auto delay = std::chrono::milliseconds(2 * (9 - i));
    w.replies[a] = Reply{i % 2 ? &kErrRefused : nullptr, {}, [&, delay](const Context&) {
                           int now = ++in_flight;
                           int prev = most.load();
                           // compare_exchange_weak reloads prev when it fails, so the loop raises
                           // most to the peak number in flight without losing a concurrent update.
                           while (now > prev && !most.compare_exchange_weak(prev, now)) {
                           }
                           std::this_thread::sleep_for(delay);
                           --in_flight;
                         }};
  }
  Result r = Ask(Context(), w.InputFor(addresses));
  // The peak in flight must never exceed one fan-out wave.
  EXPECT_LE(most.load(), fanout::kAtOnce);
  EXPECT_EQ(r.status, status::kPass);
  EXPECT_EQ(r.detail, "5 of 9 address(es) accepted a connection");
  ASSERT_EQ(r.findings.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(r.findings[i].tcp_connect->address, addresses[i]);
    EXPECT_EQ(r.findings[i].tcp_connect->outcome,
              i % 2 ? report::kOutcomeRefused : report::kOutcomeConnected);
  }
  EXPECT_EQ(r.connected,
            (std::vector<std::string>{addresses[0], addresses[2], addresses[4], addresses[6], addresses[8]}));
}

}  // namespace
}  // namespace lv::tcp
