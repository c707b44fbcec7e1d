#include "adapter/dns/exchange.h"

#include <gtest/gtest.h>

#include "adapter/dns/responder_test.h"
#include "adapter/dns/socket.h"
#include "adapter/dns/wine_test.h"
#include "core/dnsmsg/fake_answer.h"
#include "core/dnsmsg/wire.h"

namespace lv::dns {
namespace {

using std::chrono::milliseconds;
using Script = Responder::Script;

constexpr std::uint16_t kID = 0x4242;
constexpr std::string_view kName = "www.example.org";

// A one-record A answer for kName carrying the given identifier, so one helper makes both our
// reply and strays.
dnsmsg::Bytes Reply(std::uint16_t id) {
  return dnsmsg::FakeAnswer(id, kName, dnsmsg::Type::kA).Record(1, {192, 0, 2, 1}).Packet();
}

// The guarded dialler of a run that may reach 127.0.0.1:53, sending what it dials there to where.
dial::Dialer Towards(const std::string& where) {
  auto targets = std::make_shared<allowed::Targets>();
  EXPECT_TRUE(targets->Allow("127.0.0.1:53", allowed::kResolver));
  return dial::Guarded(dial::MakePermission(targets),
                       [where](const Context& ctx, const std::string&) { return Socket(ctx, where); });
}

lv::Result<dnsmsg::Bytes> ExchangeWithin(const dial::Dialer& dialer, const std::string& resolver,
                                         milliseconds budget = milliseconds(300)) {
  // Each exchange gets its own deadline of budget, which is what turns silence into kErrTimeout.
  ScopedContext ctx{Context(), budget};
  auto query = dnsmsg::Query(kID, kName, dnsmsg::Type::kA).value();
  auto got = Exchange(dialer)(ctx, resolver, query);
  ctx.Cancel();
  return got;
}

TEST(Exchange, SkipsStraysAndReturnsTheReplyThatIsOurs) {
  struct Case {
    std::string name;
    Script script;
    std::optional<dnsmsg::Bytes> want;  // none: the wait times out
    int strays;
  };
  const std::vector<Case> cases{
      {"stray then ours",
       [](const auto&) {
         // The stray comes first and is skipped; strays is checked only when the wait fails, so it
         // stays 0 here.
         return std::vector<dnsmsg::Bytes>{Reply(kID + 1), Reply(kID)};
       },
       Reply(kID), 0},
      {"too short to be anyone's",
       [](const auto&) { return std::vector<dnsmsg::Bytes>{dnsmsg::Bytes{0x42}}; }, dnsmsg::Bytes{0x42}, 0},
      {"two strays then silence",
       [](const auto&) {
         // Both strays are skipped and the deadline then passes, so the time-out text must end
         // with the count of 2.
         return std::vector<dnsmsg::Bytes>{Reply(kID + 1), Reply(kID + 2)};
       },
       std::nullopt, 2},
      {"silence", [](const auto&) { return std::vector<dnsmsg::Bytes>{}; }, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    Responder server(c.script);
    const auto started = Context::Clock::now();
    auto got = ExchangeWithin(Towards(server.Address()), "127.0.0.1");
    // 1500 ms is well above the 300 ms budget and catches a wait that ignores its deadline.
    EXPECT_LT(Context::Clock::now() - started, milliseconds(1500)) << c.name;
    if (c.want) {
      ASSERT_TRUE(got) << c.name << ": " << got.error().Text();
      EXPECT_EQ(*got, *c.want) << c.name;
      continue;
    }
    ASSERT_FALSE(got) << c.name;
    EXPECT_TRUE(got.error().Is(kErrTimeout)) << c.name;
    EXPECT_TRUE(got.error().Text().starts_with("nothing came back before the deadline: "))
        << got.error().Text();
    const std::string strays = ", and 2 datagram(s) answering a different question arrived while waiting";
    // The stray suffix must appear in the case with two strays and in no other.
    EXPECT_EQ(got.error().Text().ends_with(strays), c.strays == 2) << got.error().Text();
  }
}

TEST(Exchange, FailuresKeepTheirIdentity) {
  struct Case {
    std::string name;
    std::string resolver;
    dial::Dialer dialer;
    const ErrorId* id;  // nullptr: neither a refusal nor a time-out
    std::string text;
  };
  // Each dialer provokes one failure: a resolver outside the allowed set, a host name, a dialer
  // that drops the deadline by passing an empty Context, and a zone naming no interface. The last
  // two fail while making the socket, so they are wrapped as never sent.
  const std::vector<Case> cases{
      {"not allowed", "127.0.0.2", Towards("127.0.0.1:9"), &kErrRefusedByRule,
       "this resolver is not in the set of places this run may connect to: connecting to 127.0.0.2:53 was refused: it is not one of the places this run derived from the target, the addresses it resolved to, this machine's resolvers, the proxy, or the PAC file"},
      // Queries that never left say so, and are told apart from a failed send or read.
      {"not an address", "dns.example", Towards("127.0.0.1:9"), &resolve::kErrNotSent,
       "the query was never sent, because \"dns.example\" is not an address this program can send a query to: \"dns.example\" is not an IP address"},
      {"no deadline", "127.0.0.1",
       dial::Dialer([](const Context&, const std::string& a) { return Socket(Context(), a); }),
       &kErrNoDeadline,
       "the query was never sent, because no socket could be made for 127.0.0.1:53: " +
           std::string(kErrNoDeadline.text)},
      {"zone naming no interface", "fe80::53%nosuch0",
       dial::Dialer([](const Context& ctx, const std::string& a) { return Socket(ctx, a); }),
       &resolve::kErrNotSent,
       "the query was never sent, because no socket could be made for [fe80::53%nosuch0]:53: the zone \"nosuch0\" names no interface of this machine"},
  };
  for (const auto& c : cases) {
    auto got = ExchangeWithin(c.dialer, c.resolver);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().Text(), c.text) << c.name;
    if (c.id) {
      EXPECT_TRUE(got.error().Is(*c.id)) << c.name;
    }
    // No case here expects a time-out, so this checks that none of these failures is reported as
    // one.
    EXPECT_FALSE(c.id != &kErrTimeout && got.error().Is(kErrTimeout)) << c.name;
  }
}

TEST(Exchange, PortWithNobodyListeningIsATransportErrorNotATimeout) {
  // Windows reports the port-unreachable answer as a reset on the next read; Wine never wakes a wait
  // for it, so there the read runs into the deadline.
  if (UnderWine()) GTEST_SKIP() << "Wine does not report an unreachable port on a connected UDP socket";
  std::string address;
  {
    // The responder is destroyed at the end of the block, leaving an address where nothing
    // listens.
    Responder gone([](const auto&) { return std::vector<dnsmsg::Bytes>{}; }, 0);
    address = gone.Address();
  }
  // Even with 1000 ms to wait, the failure must be a transport error rather than kErrTimeout or a
  // refusal.
  auto got = ExchangeWithin(Towards(address), "127.0.0.1", milliseconds(1000));
  ASSERT_FALSE(got);
  EXPECT_FALSE(got.error().Is(kErrTimeout)) << got.error().Text();
  EXPECT_FALSE(got.error().Is(kErrRefusedByRule)) << got.error().Text();
}

TEST(Exchange, TheLayerReadsATruncatedLiveAnswer) {
  Responder server(
      [](const dnsmsg::Bytes& q) {
        // The question type is read from the question's last four bytes, where the type is
        // followed by the class.
        auto id = *dnsmsg::ID(q);
        auto t = static_cast<dnsmsg::Type>(dnsmsg::Get16(q, q.size() - 4));
        // Every answer is marked truncated; only the A query gets a record, so the other query's
        // answer carries none.
        auto a = dnsmsg::FakeAnswer(id, kName, t).Truncated();
        if (t == dnsmsg::Type::kA) a.Record(1, {192, 0, 2, 7});
        return std::vector<dnsmsg::Bytes>{a.Packet()};
      },
      2);
  // Identifiers come from a counter starting at 1, and the responder echoes each query's own
  // identifier, so no reply is skipped as a stray.
  std::uint16_t next = 1;
  resolve::Input in{.name = std::string(kName), .resolvers = {"127.0.0.1"}};
  in.exchange = Exchange(Towards(server.Address()));
  in.query_id = [&] { return next++; };
  ScopedContext ctx{Context(), milliseconds(1000)};
  resolve::Result r = resolve::Ask(ctx, in);
  ctx.Cancel();
  // Both queries reach the responder and each yields a finding; the truncated A answer's address
  // is still used and the run passes.
  ASSERT_EQ(r.findings.size(), 2u);
  EXPECT_EQ(r.findings[0].summary,
            "127.0.0.1 answered NOERROR for www.example.org A (truncated, so this list may be short)");
  EXPECT_EQ(r.status, status::kPass);
  EXPECT_EQ(r.addresses, std::vector<std::string>{"192.0.2.7"});
  EXPECT_EQ(server.Received(), 2);
}

}  // namespace
}  // namespace lv::dns
