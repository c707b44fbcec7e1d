#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "core/fanout/fanout.h"
#include "core/tcp/fake_test.h"
#include "core/tcp/tcp.h"
#include "core/validate/validate.h"

namespace lv::tcp {
namespace {

using namespace std::chrono_literals;
using fake::Reply;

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
      {"no connect", [](Input& in) { in.Connect = nullptr; }, status::ProbeError,
       "no way to open a connection was supplied, so nothing about reachability was established"},
      {"no connect first, then no addresses", [](Input& in) { in.Connect = nullptr, in.Addresses = nullptr; },
       status::ProbeError, "no way to open a connection was supplied, so nothing about reachability was established"},
      {"no address source", [](Input& in) { in.Addresses = nullptr; }, status::ProbeError,
       "no way to learn the addresses was supplied, so this layer could not know what to connect to"},
      {"nothing established",
       [](Input& in) { in.Addresses = [] { return std::optional<std::vector<std::string>>(); }; },
       status::NothingToCheck,
       "the layer before this one established no addresses, so there was nothing to connect to"},
      {"resolved to none",
       [](Input& in) { in.Addresses = [] { return std::optional(std::vector<std::string>{}); }; },
       status::NothingToCheck, "the name resolved to no address, so there was nothing to connect to"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::World w;
    w.replies["192.0.2.1"] = Reply{};
    Input in = w.InputFor({"192.0.2.1"});
    c.spoil(in);
    Result r = Ask(Context::Background(), in);
    EXPECT_EQ(r.Status, status::UNKNOWN);
    EXPECT_EQ(r.Reason, c.reason);
    EXPECT_EQ(r.Detail, c.detail);
    EXPECT_TRUE(r.Findings.empty());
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
  const std::vector<Case> cases{
      {"one address accepts",
       {"192.0.2.1"},
       {{"192.0.2.1", {nullptr, 1234999us}}},
       status::PASS,
       {},
       "1 of 1 address(es) accepted a connection",
       {{"connected", 1234}},
       {"192.0.2.1"}},
      {"two IPv4 and one IPv6 refused",
       {"192.0.2.1", "2001:db8::1", "192.0.2.2"},
       {{"192.0.2.1", {&ErrRefused, 3ms}},
        {"2001:db8::1", {&ErrRefused}},
        {"192.0.2.2", {&ErrRefused, 41ms}}},
       status::FAIL,
       {},
       "none of the 3 address(es) this name resolved to accepted a connection, across 2 IPv4 and 1 IPv6",
       {{"refused", 3}, {"refused", 0}, {"refused", 41}},
       {}},
      {"refused by rule and a time-out",
       {"192.0.2.1", "192.0.2.2"},
       {{"192.0.2.1", {&ErrRefusedByRule, 7ms}}, {"192.0.2.2", {&ErrTimeout, 2s}}},
       status::UNKNOWN,
       status::ProbeError,
       "no address accepted a connection, and this layer did not finish trying: 1 of 2 were never tried, "
       "because "
       "this run's own rule about where it may connect refused them - so this is a limit of this run rather "
       "than a "
       "finding about those addresses",
       {{"refused_by_rule", 0}, {"timeout", 2000}},
       {}},
      {"unknown error reads as reset, unreachable as such",
       {"192.0.2.1", "192.0.2.2", "192.0.2.3"},
       {{"192.0.2.2", {&ErrUnreachable}}, {"192.0.2.3", {&ErrReset}}},
       status::FAIL,
       {},
       "none of the 3 address(es) this name resolved to accepted a connection",
       {{"reset", 0}, {"unreachable", 0}, {"reset", 0}},
       {}},
      {"connected in input order, a mapped address counts as IPv6",
       {"::ffff:192.0.2.9", "192.0.2.1", "2001:db8::5", "192.0.2.2"},
       {{"::ffff:192.0.2.9", {}}, {"192.0.2.1", {&ErrTimeout}}, {"2001:db8::5", {}}, {"192.0.2.2", {}}},
       status::PASS,
       {},
       "3 of 4 address(es) accepted a connection, across 2 IPv4 and 2 IPv6",
       {{"connected", 0}, {"timeout", 0}, {"connected", 0}, {"connected", 0}},
       {"::ffff:192.0.2.9", "2001:db8::5", "192.0.2.2"}},
      {"a clock that steps back gives zero",
       {"192.0.2.1"},
       {{"192.0.2.1", {&ErrRefused, -5s}}},
       status::FAIL,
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
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Reason, c.reason);
    EXPECT_EQ(r.Detail, c.detail);
    EXPECT_EQ(r.Connected, c.connected);
    EXPECT_EQ(w.closed, static_cast<int>(c.connected.size()));
    ASSERT_EQ(r.Findings.size(), c.want.size());
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      const auto& f = r.Findings[i];
      ASSERT_TRUE(f.TCPConnect.has_value());
      EXPECT_EQ(f.Kind, report::KindTCPConnect);
      EXPECT_EQ(f.Source, report::SourceDetected);
      EXPECT_EQ(f.TCPConnect->Address, c.addresses[i]);
      EXPECT_EQ(f.TCPConnect->Port, 8443);
      EXPECT_EQ(f.TCPConnect->Outcome.String(), c.want[i].outcome) << i;
      EXPECT_EQ(f.TCPConnect->DurationMS, c.want[i].ms) << i;
      EXPECT_EQ(validate::Breach(f), "") << i;
      EXPECT_EQ(f.Summary, c.addresses[i] + " on port 8443: " + std::string(f.TCPConnect->Outcome.Meaning()));
    }
  }
}

TEST(Ask, SummaryUsesTheOutcomeMeaning) {
  fake::World w;
  w.replies["192.0.2.1"] = Reply{};
  Result r = Ask(Context::Background(), w.InputFor({"192.0.2.1"}));
  ASSERT_EQ(r.Findings.size(), 1u);
  EXPECT_EQ(r.Findings[0].Summary, "192.0.2.1 on port 443: the connection was established");
}

TEST(Ask, DeadlinePassedTriesNothing) {
  fake::World w;
  w.replies = {{"192.0.2.1", {}}, {"2001:db8::1", {}}};
  auto [ctx, cancel] = Context::WithDeadline(Context::Background(), Context::Clock::now() - 1s);
  Result r = Ask(ctx, w.InputFor({"192.0.2.1", "2001:db8::1"}));
  cancel();
  EXPECT_EQ(w.calls, 0);
  EXPECT_EQ(r.Status, status::UNKNOWN);
  EXPECT_EQ(r.Reason, status::SkippedBudget);
  EXPECT_EQ(
      r.Detail,
      "no address accepted a connection, and this layer did not finish trying: 2 of 2 were never tried, "
      "because this layer ran out of its own time budget first - so this is a limit of this run rather than "
      "a finding about those addresses");
  ASSERT_EQ(r.Findings.size(), 2u);
  for (const auto& f : r.Findings) {
    EXPECT_EQ(f.TCPConnect->Outcome, report::OutcomeNotAttempted);
    EXPECT_EQ(f.TCPConnect->DurationMS, 0);
  }
}

// Each attempt gets the smaller of its own limit and what the layer has left, and no deadline when
// neither bounds it.
TEST(Ask, AttemptAllowance) {
  struct Case {
    std::string name;
    std::optional<std::chrono::seconds> layer;
    std::chrono::seconds perAddress;
    std::optional<std::chrono::seconds> most;  // nullopt: no deadline at all
  };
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
    auto [layerCtx, cancel] = c.layer ? Context::WithTimeout(Context::Background(), *c.layer)
                                      : Context::WithCancel(Context::Background());
    std::optional<Context::Clock::duration> seen;
    bool sawDeadline = false;
    fake::World w;
    w.replies["192.0.2.1"] = Reply{nullptr, {}, [&](const Context& ctx) {
                                     sawDeadline = ctx.Deadline().has_value();
                                     seen = ctx.Remaining();
                                   }};
    Input in = w.InputFor({"192.0.2.1"});
    in.PerAddress = c.perAddress;
    Ask(layerCtx, in);
    cancel();
    EXPECT_EQ(sawDeadline, c.most.has_value());
    if (c.most) {
      ASSERT_TRUE(seen.has_value());
      EXPECT_LE(*seen, *c.most);
      EXPECT_GT(*seen, *c.most - 1s);
    }
  }
}

// Later addresses finish first; the findings still follow the input, and no more than a wave is in flight.
TEST(Ask, NineAddressesKeepInputOrder) {
  std::vector<std::string> addresses;
  fake::World w;
  std::atomic<int> inFlight{0}, most{0};
  for (int i = 0; i < 9; ++i) {
    auto a = fmt::format("192.0.2.{}", i + 1);
    addresses.push_back(a);
    auto delay = std::chrono::milliseconds(2 * (9 - i));
    w.replies[a] = Reply{i % 2 ? &ErrRefused : nullptr, {}, [&, delay](const Context&) {
                           int now = ++inFlight;
                           int prev = most.load();
                           while (now > prev && !most.compare_exchange_weak(prev, now)) {
                           }
                           std::this_thread::sleep_for(delay);
                           --inFlight;
                         }};
  }
  Result r = Ask(Context::Background(), w.InputFor(addresses));
  EXPECT_LE(most.load(), fanout::AtOnce);
  EXPECT_EQ(r.Status, status::PASS);
  EXPECT_EQ(r.Detail, "5 of 9 address(es) accepted a connection");
  ASSERT_EQ(r.Findings.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(r.Findings[i].TCPConnect->Address, addresses[i]);
    EXPECT_EQ(r.Findings[i].TCPConnect->Outcome, i % 2 ? report::OutcomeRefused : report::OutcomeConnected);
  }
  EXPECT_EQ(r.Connected,
            (std::vector<std::string>{addresses[0], addresses[2], addresses[4], addresses[6], addresses[8]}));
}

TEST(Ask, FaultInsideAnAttemptIsReportedNotThrown) {
  fake::World w;
  w.replies = {{"192.0.2.1", {}},
               {"192.0.2.2", {nullptr, {}, [](const Context&) { throw std::runtime_error("boom"); }}}};
  Result r = Ask(Context::Background(), w.InputFor({"192.0.2.1", "192.0.2.2"}));
  EXPECT_EQ(r.Status, status::UNKNOWN);
  EXPECT_EQ(r.Reason, status::ProbeError);
  EXPECT_EQ(r.Detail, "this layer could not finish: attempt 1 fell over inside this program: boom");
  EXPECT_TRUE(r.Findings.empty());
  EXPECT_TRUE(r.Connected.empty());
}

}  // namespace
}  // namespace lv::tcp
