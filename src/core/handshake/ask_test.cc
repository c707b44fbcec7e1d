/*
 * Drives Ask through fake::World, which maps each address to a reply and counts the calls made to
 * the port. The tests check that the early exits never call the port, and the status, reason,
 * detail and per-address summaries that grading yields. They also cover the rows and the chain
 * handed on, the unfinished walks, and that the per-address limit reaches the port's context.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/handshake/fake_test.h"
#include "core/handshake/handshake.h"
#include "core/report/unfinished_test.h"
#include "core/validate/validate.h"

namespace lv::handshake {
namespace {

using namespace std::chrono_literals;
using fake::Cert;
using fake::Reply;
using fake::Shown;

// Documentation-range addresses; as strings kA sorts before kB, which fixes which one is the first
// address.
const std::string kA = "192.0.2.1", kB = "192.0.2.2";

// A leaf signed by an intermediate that was sent, and that intermediate.
std::vector<Certificate> ChainOf(const std::string& leaf, const std::string& inter = "i1") {
  // The leaf names example.test and its intermediate defaults to "i1", so two ChainOf("l1") calls
  // give identical chains and ChainOf("l1", "i2") gives the same leaf in another chain.
  return {Cert(leaf, {"example.test"}), Cert(inter)};
}

// A completed handshake with the given certificates and name match; the third field, the hook run
// during the handshake, is left empty.
Reply Ok(std::vector<Certificate> chain, NameMatch name = kNameCovered) {
  return Reply{std::nullopt, Shown(std::move(chain), name), {}};
}
// A reply carrying only an error, with no certificates.
Reply Failing(Error err) {
  return Reply{std::move(err), {}, {}};
}

// Every finding must be a detected TLS handshake finding with its handshake part filled in, and
// validate::Breach must find nothing wrong with it.
void ExpectSound(const Result& r) {
  for (const auto& f : r.findings) {
    EXPECT_EQ(f.kind, report::kKindTlsHandshake);
    EXPECT_EQ(f.source, report::kSourceDetected);
    ASSERT_TRUE(f.tls_handshake.has_value());
    EXPECT_EQ(validate::Breach(f), std::nullopt) << f.summary;
  }
}

// Each case spoils one part of an otherwise working input; none may reach the port, and none hands
// on a presented chain or a leaf.
TEST(Ask, MissingPortsPlaintextAndNoAddresses) {
  struct Case {
    std::string name;
    std::function<void(Input&)> spoil;
    status::Reason reason;
    std::string detail;
  };
  using Addrs = std::optional<std::vector<std::string>>;
  // The first case clears both ports to show the shake is checked first. An address source
  // returning nullopt means nothing was established, and one returning an empty list means none
  // connected.
  const std::vector<Case> cases{
      {"no shake first", [](Input& in) { in.shake = nullptr, in.addresses = nullptr; }, status::kProbeError,
       "no way to complete a handshake was supplied, so nothing about TLS was established"},
      {"no address source", [](Input& in) { in.addresses = nullptr; }, status::kProbeError,
       "no way to learn the addresses was supplied, so this layer could not know what to connect to"},
      {"http target", [](Input& in) { in.plaintext = true; }, status::kNothingToCheck,
       "the target was given as an http:// address, which does not use TLS, so no handshake was attempted - give the https:// address to diagnose TLS"},
      {"nothing established", [](Input& in) { in.addresses = [] { return Addrs(); }; },
       status::kNothingToCheck,
       "nothing was established about which addresses accepted a connection, so there was nothing to hand shake with"},
      {"none connected", [](Input& in) { in.addresses = [] { return Addrs(std::vector<std::string>{}); }; },
       status::kNothingToCheck, "no address accepted a connection, so there was nothing to hand shake with"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::World w;
    w.replies[kA] = Ok(ChainOf("l1"));
    Input in = w.InputFor({kA});
    c.spoil(in);
    Result r = Ask(Context(), in);
    report::testing::ExpectNotStarted(r, c.reason, c.detail);
    EXPECT_FALSE(r.presented.has_value());
    EXPECT_FALSE(r.leaf.has_value());
    EXPECT_EQ(w.calls, 0);
  }
}

// This sentence ends the detail of every failure where the certificate does not cover the name
// asked for.
constexpr const char* kFact =
    " - clients refuse that whatever they trust, so this is a fact about the server or about the name used to reach it";

// The reason stays empty unless the status is unknown. other_chains counts addresses whose chain
// differs from the first completing one. chain_whole says whether the issuer of that address's
// leaf was sent.
TEST(Ask, Grading) {
  struct Case {
    std::string name;
    std::map<std::string, Reply> replies;  // for A and B
    status::Status status;
    status::Reason reason;
    std::string detail;
    std::vector<std::string> summaries;
    int other_chains;
    bool chain_whole;
  };
  // no_issuer pairs leaf l1, built with false as Cert's third argument, with an unrelated x9; the
  // "issuer of the leaf missing" case expects it to grade as a chain lacking the leaf's issuer.
  auto no_issuer = std::vector<Certificate>{Cert("l1", {"example.test"}, false), Cert("x9")};
  // Four names, so the detail lists three and "and 1 more".
  auto four_names =
      std::vector<Certificate>{Cert("l2", {"a.test", "b.test", "c.test", "d.test"}), Cert("i1")};
  // A leaf with no names, so the detail says its subjectAltName holds no host name or address.
  auto no_san = std::vector<Certificate>{Cert("l3"), Cert("i1")};
  // After a failed kA, kB is the first completing address and so the reference, giving "1 of 2"
  // and a pass. Two no_san chains share one chain, so other_chains is 0, and the not-covered
  // failure outranks the common-name-only warning. A Reply with neither error nor certificates is
  // the case that neither completed nor failed.
  const std::vector<Case> cases{
      {"same whole chain twice",
       {{kA, Ok(ChainOf("l1"))}, {kB, Ok(ChainOf("l1"))}},
       status::kPass,
       {},
       "2 of 2 address(es) completed a handshake and presented the same chain of 2 certificate(s)",
       {kA + " on port 443 presented 2 certificate(s)",
        kB + " on port 443 presented the same chain as the first address"},
       0,
       true},
      {"same leaf in another chain",
       {{kA, Ok(ChainOf("l1"))}, {kB, Ok(ChainOf("l1", "i2"))}},
       status::kWarn,
       {},
       "2 of 2 address(es) completed a handshake, and they did not all present the same chain",
       {kA + " on port 443 presented 2 certificate(s)",
        kB + " on port 443 presented the same certificate as the first address, in a DIFFERENT chain"},
       1,
       true},
      {"another leaf entirely, after a failure",
       {{kA, Failing(Error::Of(kErrRejected))}, {kB, Ok(ChainOf("l9"))}},
       status::kPass,
       {},
       "1 of 2 address(es) completed a handshake and presented the same chain of 2 certificate(s)",
       {kA + " on port 443: the server did not complete a TLS handshake",
        kB + " on port 443 presented 2 certificate(s)"},
       0,
       true},
      {"name in the common name only",
       {{kA, Ok(ChainOf("l1"), kNameInCommonNameOnly)}},
       status::kWarn,
       {},
       "the server presented a certificate with no subjectAltName, naming example.test only in its common name - clients following RFC 9525 refuse that and older ones may still accept it, so whether this connection works depends on the client",
       {kA +
        " on port 443 presented 2 certificate(s), and its certificate names example.test only in its common name"},
       0,
       true},
      {"name not covered on one of two addresses",
       {{kA, Ok(ChainOf("l1"))}, {kB, Ok({Cert("l2", {"other.test"}), Cert("i1")}, kNameNotCovered)}},
       status::kFail,
       {},
       std::string(
           "1 of 2 address(es) presented a certificate for other.test, and that does not cover example.test") +
           kFact,
       {kA + " on port 443 presented 2 certificate(s)",
        kB +
            " on port 443 presented a DIFFERENT certificate from the first address, and its certificate does not cover example.test"},
       1,
       true},
      {"four names, none covering",
       {{kA, Ok(four_names, kNameNotCovered)}},
       status::kFail,
       {},
       std::string(
           "the server presented a certificate for a.test, b.test, c.test and 1 more, and none of those names covers example.test") +
           kFact,
       {kA + " on port 443 presented 2 certificate(s), and its certificate does not cover example.test"},
       0,
       true},
      {"not covered outranks common name only",
       {{kA, Ok(no_san, kNameInCommonNameOnly)}, {kB, Ok(no_san, kNameNotCovered)}},
       status::kFail,
       {},
       std::string(
           "1 of 2 address(es) presented a certificate with no host name or address in its subjectAltName, so nothing in it covers example.test") +
           kFact,
       {kA +
            " on port 443 presented 2 certificate(s), and its certificate names example.test only in its common name",
        kB +
            " on port 443 presented the same chain as the first address, and its certificate does not cover example.test"},
       0,
       true},
      {"issuer of the leaf missing",
       {{kA, Ok(no_issuer)}},
       status::kWarn,
       {},
       "the server presented 2 certificate(s) and did not send the issuer of the first one, so only a client that already holds it can build a path",
       {kA + " on port 443 presented 2 certificate(s)"},
       0,
       false},
      {"no certificate at all",
       {{kA, Ok({}, kNameUnchecked)}, {kB, Failing(Error::Of(kErrTimeout))}},
       status::kFail,
       {},
       "1 of 2 address(es) completed a handshake and presented no certificate, so nothing on this machine has anything to judge - this is a fact about the server rather than about this machine",
       {kA + " on port 443 completed a handshake and presented no certificate",
        kB + " on port 443: nothing answered before the deadline"},
       0,
       false},
      {"every handshake refused by rule",
       {{kA, Failing(Error::Of(kErrRefusedByRule))}, {kB, Failing(Error::Of(kErrRefusedByRule))}},
       status::kUnknown,
       status::kProbeError,
       "no address completed a TLS handshake, and this layer did not finish trying: 2 of 2 were never spoken to, because this run's own rule about where it may connect refused them - so this is a limit of this run rather than a finding about those servers",
       {kA + " on port 443: this address is not in the set of places this run may connect to",
        kB + " on port 443: this address is not in the set of places this run may connect to"},
       0,
       false},
      {"our library ended it, wrapped or not",
       {{kA, Failing(Wrapf("shaking", Ended("unsupported protocol")))},
        {kB, Failing(Ended("wrong version number"))}},
       status::kUnknown,
       status::kUndetermined,
       "this program's own TLS library ended the handshake with 2 of 2 address(es) itself (unsupported protocol), so whether another client would complete it cannot be told here",
       {kA +
            " on port 443: this program's own TLS library ended the handshake itself (unsupported protocol), so whether another client would complete it cannot be told here",
        kB +
            " on port 443: this program's own TLS library ended the handshake itself (wrong version number), so whether another client would complete it cannot be told here"},
       0,
       false},
      {"second connection did not open",
       {{kA, Failing(Unopened("the connection was refused"))}, {kB, Failing(Error::Of(kErrRejected))}},
       status::kUnknown,
       status::kTransportError,
       "no TLS handshake could start with 1 of 2 address(es): layer L3 connected to them, and the second connection made for the handshake did not open (the connection was refused) - so what the server presents was not established, and running the diagnosis again may get further",
       {kA +
            " on port 443: layer L3 connected to this address, and the second connection made for the handshake did not open (the connection was refused)",
        kB + " on port 443: the server did not complete a TLS handshake"},
       0,
       false},
      {"rejected everywhere, and a port that neither completed nor failed",
       {{kA, Failing(Error::Of(kErrRejected))}, {kB, Reply{}}},
       status::kFail,
       {},
       "none of the 2 address(es) completed a TLS handshake",
       {kA + " on port 443: the server did not complete a TLS handshake",
        kB +
            " on port 443: the handshake did not complete and no reason was given, which is a defect on our side"},
       0,
       false},
  };
  // A fresh World for each case keeps its replies and call count from leaking into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::World w;
    w.replies = c.replies;
    std::vector<std::string> addresses;
    // std::map walks its keys in sorted order, so kA is always handed to Ask first.
    for (const auto& [a, _] : c.replies) addresses.push_back(a);
    Result r = Ask(Context(), w.InputFor(addresses));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.detail, c.detail);
    EXPECT_EQ(r.other_chains, c.other_chains);
    EXPECT_EQ(r.chain_whole, c.chain_whole);
    // The sizes must match before the summaries are indexed.
    ASSERT_EQ(r.findings.size(), c.summaries.size());
    for (std::size_t i = 0; i < c.summaries.size(); ++i) EXPECT_EQ(r.findings[i].summary, c.summaries[i]);
    ExpectSound(r);
  }
}

// Only the carrier row holds the chain; the others compare against it; the hand-over is its chain.
TEST(Ask, RowsAndHandOver) {
  fake::World w;
  auto carrier = ChainOf("l1");
  // A third certificate is added and its DER then cleared, to show the chain row keeps it while
  // the hand-over drops it.
  carrier.push_back(Cert("root"));
  carrier.back().raw.clear();  // a certificate without DER is left out of the hand-over
  // kA fails, so kB is the first completing address and carries the chain. The .3 address sends
  // the same leaf alone, named only in its common name, and .4 sends another leaf that does not
  // cover the name.
  w.replies = {{kA, Failing(Error::Of(kErrRejected))},
               {kB, Ok(carrier)},
               {"192.0.2.3", Ok({Cert("l1", {"example.test"})}, kNameInCommonNameOnly)},
               {"192.0.2.4", Ok({Cert("l7")}, kNameNotCovered)}};
  Result r = Ask(Context(), w.InputFor({kA, kB, "192.0.2.3", "192.0.2.4"}));
  ExpectSound(r);
  ASSERT_EQ(r.findings.size(), 4u);
  const auto& failed = *r.findings[0].tls_handshake;
  EXPECT_FALSE(failed.completed);
  EXPECT_EQ(failed.not_completed, "the server did not complete a TLS handshake");

  // The carrier row has no matches_first_address, since it is the address the others are compared
  // with.
  const auto& first = *r.findings[1].tls_handshake;
  EXPECT_TRUE(first.completed);
  EXPECT_EQ(first.version, "TLS 1.3");
  EXPECT_EQ(first.cipher_suite, 0x1301);
  EXPECT_EQ(first.cipher_suite_name, "TLS_AES_128_GCM_SHA256");
  EXPECT_EQ(first.alpn, "h2");
  EXPECT_EQ(first.server_name, "example.test");
  EXPECT_FALSE(first.matches_first_address.has_value());
  EXPECT_EQ(first.name_covered, std::optional(true));
  EXPECT_TRUE(first.chain_complete);
  ASSERT_TRUE(first.chain.has_value());
  // The row's chain keeps all three certificates, including the one without DER.
  ASSERT_EQ(first.chain->size(), 3u);
  EXPECT_EQ((*first.chain)[1].fingerprint_sh_a256, carrier[1].fingerprint_sh_a256);
  EXPECT_EQ((*first.chain)[0].dns_names, std::vector<std::string>{"example.test"});

  const auto& same_leaf = *r.findings[2].tls_handshake;
  EXPECT_EQ(same_leaf.matches_first_address, std::optional(true));
  // A name found only in the common name counts as not covered in the row.
  EXPECT_EQ(same_leaf.name_covered, std::optional(false));
  // Only the carrier row holds a chain, so rows after it carry none and are not marked complete.
  EXPECT_FALSE(same_leaf.chain.has_value());
  EXPECT_FALSE(same_leaf.chain_complete);
  EXPECT_EQ(r.findings[3].tls_handshake->matches_first_address, std::optional(false));

  // The .4 address's uncovered name makes the layer fail.
  EXPECT_EQ(r.status, status::kFail);
  // Both .3, the same leaf in a one-certificate chain, and .4, another leaf, differ from the
  // carrier's chain.
  EXPECT_EQ(r.other_chains, 2);
  EXPECT_TRUE(r.chain_whole);
  ASSERT_TRUE(r.presented.has_value());
  // The hand-over is the carrier's DER without the cleared certificate: two entries.
  EXPECT_EQ(*r.presented, (std::vector<Bytes>{carrier[0].raw, carrier[1].raw}));
  ASSERT_TRUE(r.leaf.has_value());
  EXPECT_EQ(r.leaf->subject, carrier[0].subject);
  EXPECT_EQ(r.leaf->fingerprint_sh_a256, carrier[0].fingerprint_sh_a256);
}

// A layer that could not finish says why and hands no chain on.
TEST(Ask, UnfinishedWalks) {
  const std::string out_of_time =
      "no address completed a TLS handshake, and this layer did not finish trying: 2 of 2 were never spoken to, because this layer ran out of its own time budget first - so this is a limit of this run rather than a finding about those servers";
  // Each shared case gives the layer's allowance and whether the second attempt throws;
  // ExpectUnfinished compares the result and the port's call count with what that case expects.
  for (const auto& c : report::testing::UnfinishedCases(out_of_time)) {
    SCOPED_TRACE(c.name);
    fake::World w;
    w.replies = {{kA, Ok(ChainOf("l1"))}, {kB, Failing(Error::Of(kErrRefusedByRule))}};
    // kB then completes but its during hook throws, which exercises fanout catching a fault inside
    // an attempt.
    if (c.second_throws) {
      w.replies[kB] = Ok(ChainOf("l1"));
      w.replies[kB].during = [](const Context&) { throw std::runtime_error("boom"); };
    }
    // The layer's own deadline comes from the case's allowance.
    ScopedContext ctx{Context(), c.allowed};
    Result r = Ask(ctx, w.InputFor({kA, kB}));
    report::testing::ExpectUnfinished(c, r, w.calls);
    EXPECT_FALSE(r.presented.has_value());
    for (const auto& f : r.findings) {
      EXPECT_EQ(f.tls_handshake->not_completed, "there was no budget left to try this address");
    }
    ExpectSound(r);
  }
}

// The per-address limit bounds the port's context even when the layer itself has none.
TEST(Ask, PerAddressLimitReachesThePort) {
  fake::World w;
  // Records what the port's context had left while the handshake ran.
  std::optional<Context::Clock::duration> seen;
  w.replies[kA] = Ok(ChainOf("l1"));
  w.replies[kA].during = [&](const Context& ctx) { seen = ctx.Remaining(); };
  Input in = w.InputFor({kA});
  // A 10s per-address limit, while Context() gives the layer no deadline of its own.
  in.per_address = 10s;
  Result r = Ask(Context(), in);
  EXPECT_EQ(r.status, status::kPass);
  ASSERT_TRUE(seen.has_value());
  // LimitFor gives 10s with no layer deadline; a little time passes before the port reads it, so
  // the value lands between 9s and 10s.
  EXPECT_LE(*seen, 10s);
  EXPECT_GT(*seen, 9s);
}

}  // namespace
}  // namespace lv::handshake
