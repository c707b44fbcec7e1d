#include <gtest/gtest.h>

#include <stdexcept>

#include "core/handshake/fake_test.h"
#include "core/handshake/handshake.h"
#include "core/validate/validate.h"

namespace lv::handshake {
namespace {

using namespace std::chrono_literals;
using fake::Cert;
using fake::Reply;
using fake::Shown;

const std::string A = "192.0.2.1", B = "192.0.2.2";

// A leaf signed by an intermediate that was sent, and that intermediate.
std::vector<Certificate> chainOf(const std::string& leaf, const std::string& inter = "i1") {
  return {Cert(leaf, {"example.test"}), Cert(inter)};
}

Reply ok(std::vector<Certificate> chain, NameMatch name = NameCovered) {
  return Reply{std::nullopt, Shown(std::move(chain), name), {}};
}
Reply failing(Error err) {
  return Reply{std::move(err), {}, {}};
}

void expectSound(const Result& r) {
  for (const auto& f : r.Findings) {
    EXPECT_EQ(f.Kind, report::KindTLSHandshake);
    EXPECT_EQ(f.Source, report::SourceDetected);
    ASSERT_TRUE(f.TLSHandshake.has_value());
    EXPECT_EQ(validate::Breach(f), "") << f.Summary;
  }
}

TEST(Ask, MissingPortsPlaintextAndNoAddresses) {
  struct Case {
    std::string name;
    std::function<void(Input&)> spoil;
    status::Reason reason;
    std::string detail;
  };
  using Addrs = std::optional<std::vector<std::string>>;
  const std::vector<Case> cases{
      {"no shake first", [](Input& in) { in.Shake = nullptr, in.Addresses = nullptr; }, status::ProbeError,
       "no way to complete a handshake was supplied, so nothing about TLS was established"},
      {"no address source", [](Input& in) { in.Addresses = nullptr; }, status::ProbeError,
       "no way to learn the addresses was supplied, so this layer could not know what to connect to"},
      {"http target", [](Input& in) { in.Plaintext = true; }, status::NothingToCheck,
       "the target was given as an http:// address, which does not use TLS, so no handshake was attempted - "
       "give the https:// address to diagnose TLS"},
      {"nothing established", [](Input& in) { in.Addresses = [] { return Addrs(); }; },
       status::NothingToCheck,
       "nothing was established about which addresses accepted a connection, so there was nothing to hand "
       "shake with"},
      {"none connected", [](Input& in) { in.Addresses = [] { return Addrs(std::vector<std::string>{}); }; },
       status::NothingToCheck, "no address accepted a connection, so there was nothing to hand shake with"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::World w;
    w.replies[A] = ok(chainOf("l1"));
    Input in = w.InputFor({A});
    c.spoil(in);
    Result r = Ask(Context::Background(), in);
    EXPECT_EQ(r.Status, status::UNKNOWN);
    EXPECT_EQ(r.Reason, c.reason);
    EXPECT_EQ(r.Detail, c.detail);
    EXPECT_TRUE(r.Findings.empty());
    EXPECT_FALSE(r.Presented.has_value());
    EXPECT_FALSE(r.Leaf.has_value());
    EXPECT_EQ(w.calls, 0);
  }
}

constexpr const char* kFact =
    " - clients refuse that whatever they trust, so this is a fact about the server or about the name used "
    "to "
    "reach it";

TEST(Ask, Grading) {
  struct Case {
    std::string name;
    std::map<std::string, Reply> replies;  // for A and B
    status::Status status;
    status::Reason reason;
    std::string detail;
    std::vector<std::string> summaries;
    int otherChains;
    bool chainWhole;
  };
  auto noIssuer = std::vector<Certificate>{Cert("l1", {"example.test"}, false), Cert("x9")};
  auto fourNames = std::vector<Certificate>{Cert("l2", {"a.test", "b.test", "c.test", "d.test"}), Cert("i1")};
  auto noSAN = std::vector<Certificate>{Cert("l3"), Cert("i1")};
  const std::vector<Case> cases{
      {"same whole chain twice",
       {{A, ok(chainOf("l1"))}, {B, ok(chainOf("l1"))}},
       status::PASS,
       {},
       "2 of 2 address(es) completed a handshake and presented the same chain of 2 certificate(s)",
       {A + " on port 443 presented 2 certificate(s)",
        B + " on port 443 presented the same chain as the first address"},
       0,
       true},
      {"same leaf in another chain",
       {{A, ok(chainOf("l1"))}, {B, ok(chainOf("l1", "i2"))}},
       status::WARN,
       {},
       "2 of 2 address(es) completed a handshake, and they did not all present the same chain",
       {A + " on port 443 presented 2 certificate(s)",
        B + " on port 443 presented the same certificate as the first address, in a DIFFERENT chain"},
       1,
       true},
      {"another leaf entirely, after a failure",
       {{A, failing(Error::Of(ErrRejected))}, {B, ok(chainOf("l9"))}},
       status::PASS,
       {},
       "1 of 2 address(es) completed a handshake and presented the same chain of 2 certificate(s)",
       {A + " on port 443: the server did not complete a TLS handshake",
        B + " on port 443 presented 2 certificate(s)"},
       0,
       true},
      {"name in the common name only",
       {{A, ok(chainOf("l1"), NameInCommonNameOnly)}},
       status::WARN,
       {},
       "the server presented a certificate with no subjectAltName, naming example.test only in its common "
       "name - "
       "clients following RFC 9525 refuse that and older ones may still accept it, so whether this "
       "connection "
       "works depends on the client",
       {A + " on port 443 presented 2 certificate(s), and its certificate names example.test only in its "
            "common name"},
       0,
       true},
      {"name not covered on one of two addresses",
       {{A, ok(chainOf("l1"))}, {B, ok({Cert("l2", {"other.test"}), Cert("i1")}, NameNotCovered)}},
       status::FAIL,
       {},
       std::string("1 of 2 address(es) presented a certificate for other.test, and that does not cover "
                   "example.test") +
           kFact,
       {A + " on port 443 presented 2 certificate(s)",
        B + " on port 443 presented a DIFFERENT certificate from the first address, and its certificate does "
            "not cover example.test"},
       1,
       true},
      {"four names, none covering",
       {{A, ok(fourNames, NameNotCovered)}},
       status::FAIL,
       {},
       std::string("the server presented a certificate for a.test, b.test, c.test and 1 more, and none of "
                   "those names "
                   "covers example.test") +
           kFact,
       {A + " on port 443 presented 2 certificate(s), and its certificate does not cover example.test"},
       0,
       true},
      {"not covered outranks common name only",
       {{A, ok(noSAN, NameInCommonNameOnly)}, {B, ok(noSAN, NameNotCovered)}},
       status::FAIL,
       {},
       std::string("1 of 2 address(es) presented a certificate with no host name or address in its "
                   "subjectAltName, so "
                   "nothing in it covers example.test") +
           kFact,
       {A + " on port 443 presented 2 certificate(s), and its certificate names example.test only in its "
            "common name",
        B + " on port 443 presented the same chain as the first address, and its certificate does not cover "
            "example.test"},
       0,
       true},
      {"issuer of the leaf missing",
       {{A, ok(noIssuer)}},
       status::WARN,
       {},
       "the server presented 2 certificate(s) and did not send the issuer of the first one, so only a client "
       "that already holds it can build a path",
       {A + " on port 443 presented 2 certificate(s)"},
       0,
       false},
      {"no certificate at all",
       {{A, ok({}, NameUnchecked)}, {B, failing(Error::Of(ErrTimeout))}},
       status::FAIL,
       {},
       "1 of 2 address(es) completed a handshake and presented no certificate, so nothing on this machine "
       "has "
       "anything to judge - this is a fact about the server rather than about this machine",
       {A + " on port 443 completed a handshake and presented no certificate",
        B + " on port 443: nothing answered before the deadline"},
       0,
       false},
      {"every handshake refused by rule",
       {{A, failing(Error::Of(ErrRefusedByRule))}, {B, failing(Error::Of(ErrRefusedByRule))}},
       status::UNKNOWN,
       status::ProbeError,
       "no address completed a TLS handshake, and this layer did not finish trying: 2 of 2 were never spoken "
       "to, "
       "because this run's own rule about where it may connect refused them - so this is a limit of this run "
       "rather than a finding about those servers",
       {A + " on port 443: this address is not in the set of places this run may connect to",
        B + " on port 443: this address is not in the set of places this run may connect to"},
       0,
       false},
      {"our library ended it, wrapped or not",
       {{A, failing(Wrapf("shaking", Ended("unsupported protocol")))},
        {B, failing(Ended("wrong version number"))}},
       status::UNKNOWN,
       status::Undetermined,
       "this program's own TLS library ended the handshake with 2 of 2 address(es) itself (unsupported "
       "protocol), "
       "so whether another client would complete it cannot be told here",
       {A + " on port 443: this program's own TLS library ended the handshake itself (unsupported protocol), "
            "so "
            "whether another client would complete it cannot be told here",
        B + " on port 443: this program's own TLS library ended the handshake itself (wrong version number), "
            "so "
            "whether another client would complete it cannot be told here"},
       0,
       false},
      {"second connection did not open",
       {{A, failing(Unopened("the connection was refused"))}, {B, failing(Error::Of(ErrRejected))}},
       status::UNKNOWN,
       status::TransportError,
       "no TLS handshake could start with 1 of 2 address(es): layer L3 connected to them, and the second "
       "connection made for the handshake did not open (the connection was refused) - so what the server "
       "presents was not established, and running the diagnosis again may get further",
       {A + " on port 443: layer L3 connected to this address, and the second connection made for the "
            "handshake "
            "did not open (the connection was refused)",
        B + " on port 443: the server did not complete a TLS handshake"},
       0,
       false},
      {"rejected everywhere, and a port that neither completed nor failed",
       {{A, failing(Error::Of(ErrRejected))}, {B, Reply{}}},
       status::FAIL,
       {},
       "none of the 2 address(es) completed a TLS handshake",
       {A + " on port 443: the server did not complete a TLS handshake",
        B + " on port 443: the handshake did not complete and no reason was given, which is a defect on our "
            "side"},
       0,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::World w;
    w.replies = c.replies;
    std::vector<std::string> addresses;
    for (const auto& [a, _] : c.replies) addresses.push_back(a);
    Result r = Ask(Context::Background(), w.InputFor(addresses));
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Reason, c.reason);
    EXPECT_EQ(r.Detail, c.detail);
    EXPECT_EQ(r.OtherChains, c.otherChains);
    EXPECT_EQ(r.ChainWhole, c.chainWhole);
    ASSERT_EQ(r.Findings.size(), c.summaries.size());
    for (std::size_t i = 0; i < c.summaries.size(); ++i) EXPECT_EQ(r.Findings[i].Summary, c.summaries[i]);
    expectSound(r);
  }
}

// Only the carrier row holds the chain; the others compare against it; the hand-over is its chain.
TEST(Ask, RowsAndHandOver) {
  fake::World w;
  auto carrier = chainOf("l1");
  carrier.push_back(Cert("root"));
  carrier.back().Raw.clear();  // a certificate without DER is left out of the hand-over
  w.replies = {{A, failing(Error::Of(ErrRejected))},
               {B, ok(carrier)},
               {"192.0.2.3", ok({Cert("l1", {"example.test"})}, NameInCommonNameOnly)},
               {"192.0.2.4", ok({Cert("l7")}, NameNotCovered)}};
  Result r = Ask(Context::Background(), w.InputFor({A, B, "192.0.2.3", "192.0.2.4"}));
  expectSound(r);
  ASSERT_EQ(r.Findings.size(), 4u);
  const auto& failed = *r.Findings[0].TLSHandshake;
  EXPECT_FALSE(failed.Completed);
  EXPECT_EQ(failed.NotCompleted, "the server did not complete a TLS handshake");

  const auto& first = *r.Findings[1].TLSHandshake;
  EXPECT_TRUE(first.Completed);
  EXPECT_EQ(first.Version, "TLS 1.3");
  EXPECT_EQ(first.CipherSuite, 0x1301);
  EXPECT_EQ(first.CipherSuiteName, "TLS_AES_128_GCM_SHA256");
  EXPECT_EQ(first.ALPN, "h2");
  EXPECT_EQ(first.ServerName, "example.test");
  EXPECT_FALSE(first.MatchesFirstAddress.has_value());
  EXPECT_EQ(first.NameCovered, std::optional(true));
  EXPECT_TRUE(first.ChainComplete);
  ASSERT_TRUE(first.Chain.has_value());
  ASSERT_EQ(first.Chain->size(), 3u);
  EXPECT_EQ((*first.Chain)[1].FingerprintSHA256, carrier[1].FingerprintSHA256);
  EXPECT_EQ((*first.Chain)[0].DNSNames, std::vector<std::string>{"example.test"});

  const auto& sameLeaf = *r.Findings[2].TLSHandshake;
  EXPECT_EQ(sameLeaf.MatchesFirstAddress, std::optional(true));
  EXPECT_EQ(sameLeaf.NameCovered, std::optional(false));
  EXPECT_FALSE(sameLeaf.Chain.has_value());
  EXPECT_FALSE(sameLeaf.ChainComplete);
  EXPECT_EQ(r.Findings[3].TLSHandshake->MatchesFirstAddress, std::optional(false));

  EXPECT_EQ(r.Status, status::FAIL);
  EXPECT_EQ(r.OtherChains, 2);
  EXPECT_TRUE(r.ChainWhole);
  ASSERT_TRUE(r.Presented.has_value());
  EXPECT_EQ(*r.Presented, (std::vector<Bytes>{carrier[0].Raw, carrier[1].Raw}));
  ASSERT_TRUE(r.Leaf.has_value());
  EXPECT_EQ(r.Leaf->Subject, carrier[0].Subject);
  EXPECT_EQ(r.Leaf->FingerprintSHA256, carrier[0].FingerprintSHA256);
}

TEST(Ask, DeadlinePassedShakesNothing) {
  fake::World w;
  w.replies = {{A, ok(chainOf("l1"))}, {B, failing(Error::Of(ErrRefusedByRule))}};
  auto [ctx, cancel] = Context::WithDeadline(Context::Background(), Context::Clock::now() - 1s);
  Result r = Ask(ctx, w.InputFor({A, B}));
  cancel();
  EXPECT_EQ(w.calls, 0);
  EXPECT_EQ(r.Status, status::UNKNOWN);
  EXPECT_EQ(r.Reason, status::SkippedBudget);
  EXPECT_EQ(
      r.Detail,
      "no address completed a TLS handshake, and this layer did not finish trying: 2 of 2 were never spoken "
      "to, because this layer ran out of its own time budget first - so this is a limit of this run rather "
      "than a finding about those servers");
  ASSERT_EQ(r.Findings.size(), 2u);
  EXPECT_EQ(r.Findings[1].TLSHandshake->NotCompleted, "there was no budget left to try this address");
  expectSound(r);
}

// The per-address limit bounds the port's context even when the layer itself has none.
TEST(Ask, PerAddressLimitReachesThePort) {
  fake::World w;
  std::optional<Context::Clock::duration> seen;
  w.replies[A] = ok(chainOf("l1"));
  w.replies[A].during = [&](const Context& ctx) { seen = ctx.Remaining(); };
  Input in = w.InputFor({A});
  in.PerAddress = 10s;
  Result r = Ask(Context::Background(), in);
  EXPECT_EQ(r.Status, status::PASS);
  ASSERT_TRUE(seen.has_value());
  EXPECT_LE(*seen, 10s);
  EXPECT_GT(*seen, 9s);
}

TEST(Ask, FaultInsideAnAttemptIsReportedNotThrown) {
  fake::World w;
  w.replies = {{A, ok(chainOf("l1"))}, {B, ok(chainOf("l1"))}};
  w.replies[B].during = [](const Context&) { throw std::runtime_error("boom"); };
  Result r = Ask(Context::Background(), w.InputFor({A, B}));
  EXPECT_EQ(r.Status, status::UNKNOWN);
  EXPECT_EQ(r.Reason, status::ProbeError);
  EXPECT_EQ(r.Detail, "this layer could not finish: attempt 1 fell over inside this program: boom");
  EXPECT_TRUE(r.Findings.empty());
  EXPECT_FALSE(r.Presented.has_value());
}

}  // namespace
}  // namespace lv::handshake
