/*
 * Drives Ask against a scripted World. The World holds replies keyed by resolver and record type,
 * an optional system answer, a clock that moves 3 ms at each reading and can jump when a chosen
 * query is sent, and a log of what went out. Each test builds a World, turns it into an Input with
 * InputFor and runs Ask through AskWithin under a budget. It then checks the findings, status,
 * reason, detail and handed-on addresses. A query with no scripted reply fails with kErrTimeout,
 * so an unscripted resolver reads as silent.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/dnsmsg/fake_answer.h"
#include "core/resolve/resolve.h"
#include "core/validate/validate.h"

namespace lv::resolve {
namespace {

using std::chrono::milliseconds;
using Clock = Context::Clock;
using Addrs = std::vector<std::string>;

// What one resolver does with a query of one type.
using Reply =
    std::function<lv::Result<dnsmsg::Bytes>(std::uint16_t id, const std::string& name, dnsmsg::Type t)>;

// Scripts a resolver that echoes the query's ID, name and type with the given response code,
// adding one record per entry, each typed as the asked type, so one list serves both A and AAAA.
// The codes used below are the DNS ones: 2 SERVFAIL, 3 NXDOMAIN and 5 REFUSED.
Reply Answers(std::vector<dnsmsg::Bytes> records, unsigned rcode = 0) {
  return [records, rcode](std::uint16_t id, const std::string& name,
                          dnsmsg::Type t) -> lv::Result<dnsmsg::Bytes> {
    dnsmsg::FakeAnswer a(id, name, t);
    a.Rcode(rcode);
    for (const auto& r : records) a.Record(static_cast<std::uint16_t>(t), r);
    return a.Packet();
  };
}
// The ErrorId is captured by reference, so pass only one that outlives the reply, as the named
// constants used below do.
Reply Fails(const ErrorId& id) {
  return [&id](std::uint16_t, const std::string&, dnsmsg::Type) -> lv::Result<dnsmsg::Bytes> {
    return Fail(Error::Of(id));
  };
}
// Raw four-byte A record data for three addresses from the documentation range.
const dnsmsg::Bytes kA1{192, 0, 2, 1}, kA2{192, 0, 2, 2}, kA3{192, 0, 2, 3};

// A world of resolvers keyed by "resolver type", a clock that moves 3 ms per reading, and a log of
// what was sent.
struct World {
  // Keyed "resolver TYPE", the same way the exchange below builds its key.
  std::map<std::string, Reply> replies;
  // When this is empty, the Input gets no system function and Ask asks only its own resolvers.
  std::optional<SystemAnswer> system;
  Clock::time_point now = Clock::now();
  std::vector<std::string> sent;
  int ids_drawn = 0;
  std::map<std::string, milliseconds> jumps;  // moves the clock when this query is sent

  Input InputFor(Addrs resolvers) {
    Input in{.name = "www.example.org", .resolvers = std::move(resolvers)};
    in.exchange = [this](const Context&, const std::string& r, std::span<const std::uint8_t> q) {
      // A DNS question ends with a two-byte type and then a two-byte class, so the type sits four
      // and three bytes from the end, high byte first.
      auto t = static_cast<dnsmsg::Type>((q[q.size() - 4] << 8) | q[q.size() - 3]);
      std::string key = r + " " + dnsmsg::String(t);
      sent.push_back(key);
      // The jump happens before the reply, so the time it adds counts against this query and every
      // one after it.
      if (auto j = jumps.find(key); j != jumps.end()) now += j->second;
      auto it = replies.find(key);
      if (it == replies.end()) return Fails(kErrTimeout)(0, "", t);
      // The reply carries the query's own ID, so it matches; tests that need a mismatch script
      // their own reply.
      return it->second(*dnsmsg::ID(q), "www.example.org", t);
    };
    // Identifiers start at 0x1000 and count each draw, so a test can check that none were drawn.
    in.query_id = [this] { return static_cast<std::uint16_t>(0x1000 + ids_drawn++); };
    if (system) {
      in.system = [this](const Context&, const std::string&) {
        sent.push_back("system");
        return *system;
      };
    }
    return in;
  }
};

// Asks on the world's clock, which moves 3 ms at every reading and jumps where the world says.
Result AskWithin(World& w, const Input& in, milliseconds budget = milliseconds(10000)) {
  // Every clock reading adds 3 ms, so a query timed between two readings takes 3 ms, as the
  // five-findings test expects.
  Context clocked([&w] { return w.now += milliseconds(3); });
  ScopedContext ctx{clocked, budget};
  Result r = Ask(ctx, in);
  ctx.Cancel();
  return r;
}

// The no-answer word of each finding in order, empty for an answered query.
std::vector<std::string> NoAnswers(const Result& r) {
  std::vector<std::string> out;
  for (const auto& f : r.findings) out.push_back(f.name_resolution->no_answer.String());
  return out;
}

// Three literals: an IPv4 address, an upper-case IPv6 address printed back in lower-case
// compressed form, and a link-local address whose zone keeps its case. None of them sends a query
// or adds a finding.
TEST(Ask, AddressLiteralIsPassedOnUnasked) {
  for (auto [name, want] : {std::pair{"127.0.0.1", "127.0.0.1"},
                            {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
                            {"FE80::0:1%Eth0", "fe80::1%Eth0"}}) {  // the zone goes on as written
    World w;
    Input in = w.InputFor({"192.0.2.53"});
    in.name = name;
    Result r = AskWithin(w, in);
    EXPECT_EQ(r.status, status::kUnknown);
    EXPECT_EQ(r.reason, status::kNothingToCheck);
    EXPECT_TRUE(r.findings.empty());
    EXPECT_EQ(r.addresses, Addrs{want});
    EXPECT_TRUE(w.sent.empty());
  }
}

TEST(Ask, UnusableInputStopsBeforeAnyQuery) {
  // Each case spoils one part of a working Input. The last two clear the resolver list, and with
  // no system set there is nobody to ask; in the last case the read error says why.
  const std::vector<std::pair<std::function<void(Input&)>, std::string>> cases{
      {[](Input& in) { in.exchange = nullptr; }, "no way to send a query was supplied"},
      {[](Input& in) { in.query_id = nullptr; }, "no source of query identifiers was supplied"},
      {[](Input& in) { in.resolvers.clear(); },
       "this machine lists no DNS resolver we could find, so there was nobody to ask"},
      {[](Input& in) { in.resolvers.clear(), in.resolvers_error = Error("no file"); },
       "the resolvers this machine uses could not be read, so there was nobody to ask: no file"},
  };
  for (const auto& [spoil, detail] : cases) {
    World w;
    Input in = w.InputFor({"192.0.2.53"});
    spoil(in);
    Result r = AskWithin(w, in);
    EXPECT_EQ(r.status, status::kUnknown) << detail;
    // The first two cases are checked by their opening only; the last two give their whole detail.
    EXPECT_TRUE(r.detail.starts_with(detail)) << r.detail;
    EXPECT_TRUE(r.findings.empty());
    EXPECT_TRUE(w.sent.empty());
  }
}

TEST(Ask, FiveFindingsInOrderEachSound) {
  World w;
  // Resolver .53 answers A with one address and AAAA with none, and .54 answers A. Nothing is
  // scripted for .54 AAAA, so it times out: three answers from four direct queries, then the
  // system view.
  w.replies = {{"192.0.2.53 A", Answers({kA1})}, {"192.0.2.54 A", Answers({kA1})}};
  w.replies["192.0.2.53 AAAA"] = Answers({});
  w.system = SystemAnswer{{"192.0.2.1"}, true, {}};
  Result r = AskWithin(w, w.InputFor({"192.0.2.53", "192.0.2.54"}));

  // Resolver by resolver, each asked A then AAAA, with the system view last.
  const std::vector<std::string> want{"192.0.2.53 A", "192.0.2.53 AAAA", "192.0.2.54 A", "192.0.2.54 AAAA",
                                      "system"};
  EXPECT_EQ(w.sent, want);
  ASSERT_EQ(r.findings.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& b = *r.findings[i].name_resolution;
    EXPECT_EQ(b.resolver + " " + b.query_type, want[i]);
    EXPECT_EQ(b.duration_ms, 3);
  }
  // Each finding must pass the report validator.
  for (const auto& f : r.findings) EXPECT_EQ(validate::Breach(f), std::nullopt) << f.summary;
  EXPECT_EQ(r.findings[0].summary, "192.0.2.53 answered NOERROR for www.example.org A");
  EXPECT_EQ(r.findings[1].summary, "192.0.2.53 answered NODATA for www.example.org AAAA");
  EXPECT_EQ(
      r.findings[3].summary,
      "192.0.2.54 gave no answer for www.example.org AAAA: the query was sent and nothing came back in time");
  EXPECT_EQ(
      r.findings[4].summary,
      "the system view resolved www.example.org to 1 address(es) through the resolver this platform uses");
  EXPECT_EQ(r.findings[4].name_resolution->divergence, report::kDivergenceAgree);
  EXPECT_EQ(r.status, status::kPass);
  EXPECT_EQ(
      r.detail,
      "asked 2 resolver(s) for 2 record type(s) and got 3 answer(s), and the system view answered, and both views resolved this name to the same addresses");
}

TEST(Ask, ViewsComparedAndJudged) {
  struct Case {
    std::string name;
    Reply direct;
    SystemAnswer system;
    report::Divergence divergence;
    status::Status status;
    Addrs addresses;
  };
  const SystemAnswer not_found{{}, true, {}};
  // Direct {1,2} against system {2,3} overlaps and passes, {1} against {3} is disjoint and warns,
  // and {1,2} against {2} is a superset. NXDOMAIN with an empty system answer agrees on none and
  // fails, and silence on both sides fails as neither answered.
  const std::vector<Case> cases{
      {"overlap",
       Answers({kA1, kA2}),
       {{"192.0.2.2", "192.0.2.3"}, true, {}},
       report::kDivergenceOverlap,
       status::kPass,
       {"192.0.2.1", "192.0.2.2", "192.0.2.3"}},
      {"disjoint",
       Answers({kA1}),
       {{"192.0.2.3"}, true, {}},
       report::kDivergenceDisjoint,
       status::kWarn,
       {"192.0.2.1", "192.0.2.3"}},
      {"superset",
       Answers({kA1, kA2}),
       {{"192.0.2.2"}, true, {}},
       report::kDivergenceSuperset,
       status::kPass,
       {"192.0.2.1", "192.0.2.2"}},
      {"one sided", Answers({kA1}), not_found, report::kDivergenceOneSided, status::kPass, {"192.0.2.1"}},
      {"agree none", Answers({}, 3), not_found, report::kDivergenceAgreeNone, status::kFail, {}},
      {"neither",
       Fails(kErrTimeout),
       {{}, true, report::kNoAnswerTimeout},
       report::kDivergenceNeitherAnswered,
       status::kFail,
       {}},
  };
  for (const auto& c : cases) {
    World w;
    // The same reply answers A and AAAA, so every record comes back twice, and the address list
    // keeps each address once: the direct ones first, then any new ones from the system.
    w.replies = {{"192.0.2.53 A", c.direct}, {"192.0.2.53 AAAA", c.direct}};
    w.system = c.system;
    Result r = AskWithin(w, w.InputFor({"192.0.2.53"}));
    EXPECT_EQ(r.findings.back().name_resolution->divergence, c.divergence) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.addresses, c.addresses) << c.name;
    // A result that does not pass opens its detail with the divergence's meaning, word for word.
    if (c.status != status::kPass) {
      EXPECT_EQ(r.detail,
                std::string(c.divergence.Meaning()) +
                    ", comparing what 1 resolver(s) told us against what this system resolves the name to")
          << c.name;
    }
  }
}

// A DNS filter answers 0.0.0.0 and :: for a name it blocks: recorded as answered, never handed on,
// and the layer fails when nothing else was found.
Addrs NowhereIn(const Addrs& addresses) {
  Addrs out;
  for (const auto& a : addresses) {
    if (a == "0.0.0.0" || a == "::" || a == "::ffff:0.0.0.0") out.push_back(a);
  }
  return out;
}

TEST(Ask, UnspecifiedAnswerIsABlockNotAPlace) {
  const dnsmsg::Bytes zero4(4, 0), zero6(16, 0);
  // Scripts A and AAAA separately; an empty byte vector means that type answers with no record.
  auto per_type = [](dnsmsg::Bytes a, dnsmsg::Bytes aaaa) {
    auto some = [](dnsmsg::Bytes b) {
      return b.empty() ? std::vector<dnsmsg::Bytes>{} : std::vector<dnsmsg::Bytes>{b};
    };
    return std::pair<Reply, Reply>{Answers(some(a)), Answers(some(aaaa))};
  };
  struct Case {
    std::string name;
    std::pair<Reply, Reply> direct;
    Addrs system;
    status::Status status;
    Addrs handed_on;
    std::string detail;
  };
  // Three cases. When every address is unspecified, the layer fails and hands on nothing. One real
  // A next to :: warns and hands on only the real address. An empty direct answer with the system
  // giving the mapped form still fails, and its empty detail is left unchecked.
  const std::vector<Case> cases{
      {"every address is nowhere",
       per_type(zero4, zero6),
       {"0.0.0.0", "::"},
       status::kFail,
       {},
       "every address found for this name is the unspecified address (0.0.0.0 and ::), which means \"nowhere\" - that is how a DNS filter blocks a name, so there is nothing to connect to and the address is not passed on"},
      {"some addresses are nowhere",
       per_type(kA1, zero6),
       {"192.0.2.1"},
       status::kWarn,
       {"192.0.2.1"},
       "1 of 2 address(es) found for this name are the unspecified address (::), which means \"nowhere\" - that is how a DNS filter blocks a name, so only the other 1 are passed on to be connected to"},
      {"mapped nowhere too",
       per_type(dnsmsg::Bytes{}, dnsmsg::Bytes{}),
       {"::ffff:0.0.0.0"},
       status::kFail,
       {},
       ""},
  };
  for (const auto& c : cases) {
    World w;
    w.replies = {{"192.0.2.53 A", c.direct.first}, {"192.0.2.53 AAAA", c.direct.second}};
    w.system = SystemAnswer{c.system, true, {}};
    Result r = AskWithin(w, w.InputFor({"192.0.2.53"}));
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.addresses, c.handed_on) << c.name;
    if (!c.detail.empty()) {
      EXPECT_EQ(r.detail, c.detail) << c.name;
    }
    // Every row that was answered the address says what it means.
    for (const auto& f : r.findings) {
      const bool says_nowhere =
          f.summary.find("means \"nowhere\", which is how DNS filters block a name") != std::string::npos;
      // The phrase must appear on a finding exactly when that finding holds an unspecified
      // address.
      EXPECT_EQ(says_nowhere, !NowhereIn(f.name_resolution->addresses).empty())
          << c.name << ": " << f.summary;
    }
  }
}

// glibc's "try again" is a time-out only when nothing came back: when our own queries got a failure
// reply, the system view says so rather than "timeout".
TEST(Ask, TryAgainAfterAFailureReplyIsNoTimeout) {
  // The fourth field is set, so the system lookup said try again, with the no-answer word timeout.
  const SystemAnswer try_again{{}, true, report::kNoAnswerTimeout, true};
  struct Case {
    std::string name;
    Reply direct;
    report::NoAnswer system;
    std::string says;
  };
  // SERVFAIL and REFUSED on our own queries clear the system's no-answer, and the summary names
  // the code. Silence or NXDOMAIN leave it a timeout. All four cases fail.
  const std::vector<Case> cases{
      {"SERVFAIL",
       Answers({}, 2),
       {},
       "the lookup gave up because the resolver replied SERVFAIL, a failure rather than an answer, as it did to this program's own queries"},
      {"REFUSED", Answers({}, 5), {}, "replied REFUSED"},
      {"nothing came back", Fails(kErrTimeout), report::kNoAnswerTimeout, "nothing came back in time"},
      {"NXDOMAIN", Answers({}, 3), report::kNoAnswerTimeout, "nothing came back in time"},
  };
  for (const auto& c : cases) {
    World w;
    w.replies = {{"192.0.2.53 A", c.direct}, {"192.0.2.53 AAAA", c.direct}};
    w.system = try_again;
    Result r = AskWithin(w, w.InputFor({"192.0.2.53"}));
    const auto& sys = r.findings.back();
    EXPECT_EQ(sys.name_resolution->no_answer, c.system) << c.name;
    EXPECT_NE(sys.summary.find(c.says), std::string::npos) << c.name << ": " << sys.summary;
    EXPECT_EQ(r.status, status::kFail) << c.name;
  }
}

// A query that never left this machine is not reported as a failed send or read.
TEST(Ask, QueryNeverSentSaysSo) {
  World w;
  Reply not_sent = [](std::uint16_t, const std::string&, dnsmsg::Type) -> lv::Result<dnsmsg::Bytes> {
    // A joined error carrying kErrNotSent, wrapped in a sentence that the summary shows as given.
    return Fail(Error::Join({Error::Of(kErrNotSent), Error("no socket")})
                    .Wrap("the query was never sent, because x"));
  };
  // A link-local resolver with a zone, keyed exactly as written.
  w.replies = {{"fe80::53%eth9 A", not_sent}, {"fe80::53%eth9 AAAA", not_sent}};
  Result r = AskWithin(w, w.InputFor({"fe80::53%eth9"}));
  ASSERT_EQ(r.findings.size(), 2u);
  EXPECT_EQ(r.findings[0].summary,
            "fe80::53%eth9 gave no answer for www.example.org A: the query was never sent, because x");
  // The no-answer word stays transport_error; only the summary text tells that nothing was sent.
  EXPECT_EQ(r.findings[0].name_resolution->no_answer, report::kNoAnswerTransportError);
}

TEST(Ask, UnfinishedAskingIsNotAVerdictOnTheName) {
  struct Case {
    std::string name;
    std::map<std::string, milliseconds> jumps;
    status::Reason reason;
    std::string why;
  };
  // Every direct query and the system are refused by rule. In the first case the clock jumps 20 s
  // when .53 AAAA is sent, past the 10 s default budget. That leaves .54 A, .54 AAAA and the
  // system unasked, so three are not asked and two are refused. With no jump all five are refused,
  // and the reason is a probe error.
  const std::vector<Case> cases{
      {"refused and out of time",
       {{"192.0.2.53 AAAA", milliseconds(20000)}},
       status::kSkippedBudget,
       "3 of 5 queries were never asked because this layer ran out of its own time budget, and 2 more were refused by this run's own rule about where it may connect"},
      {"refused only",
       {},
       status::kProbeError,
       "5 of 5 queries never went out, because this run's own rule about where it may connect refused them"},
  };
  for (const auto& c : cases) {
    World w;
    w.replies = {{"192.0.2.53 A", Fails(kErrRefusedByRule)}, {"192.0.2.53 AAAA", Fails(kErrRefusedByRule)}};
    w.replies["192.0.2.54 A"] = w.replies["192.0.2.54 AAAA"] = Fails(kErrRefusedByRule);
    w.system = SystemAnswer{{}, true, report::kNoAnswerRefusedByRule};
    w.jumps = c.jumps;
    Result r = AskWithin(w, w.InputFor({"192.0.2.53", "192.0.2.54"}));
    EXPECT_EQ(r.status, status::kUnknown) << c.name;
    EXPECT_EQ(r.reason, c.reason) << c.name;
    EXPECT_EQ(r.detail, "no address came back for this name, and this layer did not finish looking: " +
                            c.why + " - so this is a limit of this run rather than a finding about the name");
    // An unasked query still leaves a finding.
    EXPECT_EQ(r.findings.size(), 5u);
  }
}

TEST(Ask, TruncatedAnswerStopsTheComparison) {
  World w;
  w.replies["192.0.2.53 A"] = [](std::uint16_t id, const std::string& name,
                                 dnsmsg::Type t) -> lv::Result<dnsmsg::Bytes> {
    // A truncated reply holding one A record (type 1) for 192.0.2.1.
    return dnsmsg::FakeAnswer(id, name, t).Truncated().Record(1, kA1).Packet();
  };
  w.replies["192.0.2.53 AAAA"] = Answers({});
  w.system = SystemAnswer{{"192.0.2.3"}, true, {}};
  Result r = AskWithin(w, w.InputFor({"192.0.2.53"}));
  EXPECT_EQ(r.status, status::kPass);
  EXPECT_TRUE(r.findings.back().name_resolution->divergence.empty());
  EXPECT_TRUE(r.detail.ends_with(", and 1 answer(s) did not fit, so the two views were not compared"))
      << r.detail;
  EXPECT_EQ(r.findings[0].summary,
            "192.0.2.53 answered NOERROR for www.example.org A (truncated, so this list may be short)");
  EXPECT_EQ(r.addresses, (Addrs{"192.0.2.1", "192.0.2.3"}));
}

TEST(Ask, UnreadableRepliesSayWhy) {
  const std::string stray =
      "192.0.2.53 gave no answer for www.example.org A: a readable reply arrived answering a different question than the one this program asked, so it was not taken as this resolver's answer";
  const std::string broken =
      "192.0.2.53 gave no answer for www.example.org A: a reply arrived and could not be read as an answer to this question";
  const std::vector<std::pair<Reply, std::string>> cases{
      {[](std::uint16_t id, const std::string& name, dnsmsg::Type t) -> lv::Result<dnsmsg::Bytes> {
         // Answers with an ID one higher than the query's, a well-formed reply to a different
         // query.
         return dnsmsg::FakeAnswer(static_cast<std::uint16_t>(id + 1), name, t).Packet();
       },
       stray},
      {[](std::uint16_t, const std::string&, dnsmsg::Type) -> lv::Result<dnsmsg::Bytes> {
         // Eleven zero bytes, one short of a DNS header's twelve.
         return dnsmsg::Bytes(11, 0);
       },
       broken},
  };
  for (const auto& [reply, summary] : cases) {
    World w;
    // Only A is scripted, so AAAA times out, and there is no system view.
    w.replies["192.0.2.53 A"] = reply;
    Result r = AskWithin(w, w.InputFor({"192.0.2.53"}));
    EXPECT_EQ(r.findings[0].name_resolution->no_answer, report::kNoAnswerUnreadableAnswer);
    EXPECT_EQ(r.findings[0].summary, summary);
    // Nothing answered and the system was not there: the first silence seen names the reason.
    EXPECT_EQ(r.status, status::kUnknown);
    EXPECT_EQ(r.reason, status::kTimeout);
  }
}

TEST(Ask, DeadlinePassedLeavesEveryQueryUnasked) {
  World w;
  w.system = SystemAnswer{{"192.0.2.1"}, true, {}};
  // A negative budget puts the deadline in the past before the first query.
  Result r = AskWithin(w, w.InputFor({"192.0.2.53", "192.0.2.54"}), milliseconds(-1));
  EXPECT_TRUE(w.sent.empty());
  EXPECT_EQ(w.ids_drawn, 0);
  // Four direct queries and the system, each not_asked and each taking 0 ms.
  EXPECT_EQ(NoAnswers(r), std::vector<std::string>(5, "not_asked"));
  for (const auto& f : r.findings) EXPECT_EQ(f.name_resolution->duration_ms, 0);
  // The unasked system finding carries source derived.
  EXPECT_EQ(r.findings.back().source, report::kSourceDerived);
  EXPECT_EQ(r.status, status::kUnknown);
  EXPECT_EQ(r.reason, status::kSkippedBudget);
  EXPECT_TRUE(r.detail.find("5 of 5 queries were never asked, because this layer ran out") !=
              std::string::npos);
}

TEST(Ask, OneLensOrNone) {
  struct Case {
    std::string name;
    Addrs resolvers;
    std::optional<SystemAnswer> system;
    status::Status status;
    status::Reason reason;
    std::string detail;
  };
  // Three views of one lens. With the platform alone, finding no address fails and an answer
  // passes. With our own resolvers alone, silence is unknown with reason timeout. When the
  // platform fails to send, the result is unknown with a transport error and uses the same detail
  // as our-own-only silence.
  const std::vector<Case> cases{
      {"platform only, no address",
       {},
       SystemAnswer{{}, true, {}},
       status::kFail,
       {},
       "the only view available is the platform's own, because this machine lists no resolver for this program to ask, and it resolved this name to no address at all"},
      {"platform only, answered",
       {},
       SystemAnswer{{"192.0.2.1"}, true, {}},
       status::kPass,
       {},
       "this machine lists no resolver of its own to ask, and the system view answered"},
      {"our own only, silent",
       {"192.0.2.53"},
       std::nullopt,
       status::kUnknown,
       status::kTimeout,
       "no resolver answered, and with only our own view there is no way to tell a name that does not resolve from one this view cannot see"},
      {"platform failed to send",
       {},
       SystemAnswer{{}, true, report::kNoAnswerTransportError},
       status::kUnknown,
       status::kTransportError,
       "no resolver answered, and with only our own view there is no way to tell a name that does not resolve from one this view cannot see"},
  };
  for (const auto& c : cases) {
    World w;
    w.system = c.system;
    Result r = AskWithin(w, w.InputFor(c.resolvers));
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.reason, c.reason) << c.name;
    EXPECT_EQ(r.detail, c.detail) << c.name;
  }
}

TEST(Ask, DerivedSystemViewSaysWhetherTheHostsFileTookPart) {
  struct Case {
    NameSources sources;
    std::optional<Error> error;
    std::string note;
  };
  // Hosts file before DNS, DNS only, and no recorded order. The last case has an unreadable source
  // list, which outranks the sources given with it.
  const std::vector<Case> cases{
      {{{"files", "dns"}, true, {}},
       std::nullopt,
       ", which looks in the hosts file as well as in DNS - our own view never does, under any configuration"},
      {{{"dns"}, true, {}}, std::nullopt, ", which does not look in the hosts file, so neither view does"},
      {{},
       std::nullopt,
       ", and this system records no order of its own for name sources, so that order is the platform default"},
      {{{"files"}, true, {}},
       Error("unreadable"),
       ", and where this system looks names up could not be read, so this row does not say"},
  };
  for (const auto& c : cases) {
    World w;
    // With the second field false, the platform's own lookup was not used, so the finding is
    // derived and names the built-in resolver.
    w.system = SystemAnswer{{"192.0.2.1", "192.0.2.2"}, false, {}};
    Input in = w.InputFor({});
    in.sources = c.sources;
    in.sources_error = c.error;
    Result r = AskWithin(w, in);
    EXPECT_EQ(r.findings[0].source, report::kSourceDerived);
    EXPECT_EQ(
        r.findings[0].summary,
        "the system view resolved www.example.org to 2 address(es) through the resolver built into this program, because the platform's own was not used" +
            c.note);
  }
}

}  // namespace
}  // namespace lv::resolve
