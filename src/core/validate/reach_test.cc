/*
 * Table-driven tests for the connection and handshake rules, built on the sound connect and
 * handshake fixtures. TCPConnect and TLSHandshake list one breaking edit per rule with the exact
 * sentence expected. SoundConnectEdges and SoundHandshakeRows list edits that must still pass,
 * which pins down the boundaries of each rule. Unfinished, NothingPresented and LaterRow reshape
 * the handshake into its other accepted forms, so a case can then add one forbidden field. In
 * cases joined by the comma operator, the helper runs first and the field edit second.
 */
#include "core/validate/fixtures_test.h"

namespace lv::validate {
namespace {

TEST(Breach, TCPConnect) {
  const std::vector<BreachCase<TCPConnect>> cases{
      {[](auto&, auto& b) { b.address = ""; }, "carries a connection attempt to no address at all"},
      {[](auto&, auto& b) { b.address = "example.test"; },
       "says it connected to \"example.test\", which is a name rather than an address - this layer connects to what the previous one resolved"},
      {[](auto&, auto& b) { b.address = "[2001:db8::1]"; },
       "says it connected to \"[2001:db8::1]\", which is a name rather than an address - this layer connects to what the previous one resolved"},
      {[](auto&, auto& b) { b.address = "192.0.2.10%eth0"; },
       "says it connected to \"192.0.2.10%eth0\", which is a name rather than an address - this layer connects to what the previous one resolved"},
      {[](auto&, auto& b) { b.address = "fe80::1%"; },
       "says it connected to \"fe80::1%\", which is a name rather than an address - this layer connects to what the previous one resolved"},
      {[](auto&, auto& b) { b.port = 0; }, "carries port 0, which is not a port"},
      {[](auto&, auto& b) { b.port = 65536; }, "carries port 65536, which is not a port"},
      {[](auto&, auto& b) { b.outcome = ConnectOutcome("blocked"); },
       "carries the outcome \"blocked\", which is outside the closed list"},
      {[](auto&, auto& b) { b.duration_ms = -1; }, "says connecting to 192.0.2.10 took -1 milliseconds"},
      {[](auto&, auto& b) { b.outcome = kOutcomeNotAttempted; },
       "says 192.0.2.10 was never actually tried (not_attempted) and still reports 20 milliseconds spent"},
      {[](auto&, auto& b) { b.outcome = kOutcomeRefusedByRule, b.duration_ms = 1; },
       "says 192.0.2.10 was never actually tried (refused_by_rule) and still reports 1 milliseconds spent"},
  };
  ExpectBreaches(SoundConnect(), &Finding::tcp_connect, cases);
}

TEST(Breach, SoundConnectEdges) {
  const std::vector<BreachCase<TCPConnect>> cases{
      {[](auto&, auto& b) { b.address = "2001:db8::1", b.port = 65535; }, std::nullopt},
      {[](auto&, auto& b) { b.address = "fe80::1%eth0"; }, std::nullopt},  // reached through its zone
      {[](auto&, auto& b) { b.outcome = kOutcomeRefusedByRule, b.duration_ms = 0, b.port = 1; },
       std::nullopt},
      {[](auto&, auto& b) { b.outcome = kOutcomeTimeout; }, std::nullopt},
  };
  ExpectBreaches(SoundConnect(), &Finding::tcp_connect, cases);
}

void Unfinished(TLSHandshake& b) {
  // Builds a fresh body, so every negotiated, certificate and name field returns to its default
  // and only the reason remains.
  b = TLSHandshake{.address = b.address, .port = b.port, .not_completed = "the server reset the connection"};
}

void NothingPresented(TLSHandshake& b) {
  // matches_first_address stays unset from the fixture, which gives a completed row that presented
  // nothing.
  b.leaf_fingerprint_sh_a256 = "", b.chain.reset(), b.chain_complete = false, b.name_covered.reset();
}

// A row for an address other than the first: no chain, a comparison against the first.
void LaterRow(TLSHandshake& b) {
  // Keeps the leaf fingerprint and name_covered, so the row still counts as presenting a
  // certificate but relies on the comparison instead of a chain.
  b.chain.reset(), b.matches_first_address = true;
}

TEST(Breach, TLSHandshake) {
  const std::vector<BreachCase<TLSHandshake>> cases{
      {[](auto&, auto& b) { b.address = ""; },
       "carries no address, and a row nobody can attribute is a row nobody can act on"},
      {[](auto&, auto& b) { b.port = -443; }, "reports port -443, which is not a port"},
      {[](auto&, auto& b) { Unfinished(b), b.not_completed = ""; },
       "says no handshake completed and does not say why, and silence about a failure is forbidden"},
      {[](auto&, auto& b) { Unfinished(b), b.alpn = "h2"; },
       "says no handshake completed and still reports what was negotiated, which would be a measurement of something that did not happen"},
      {[](auto&, auto& b) { Unfinished(b), b.cipher_suite = 0x1301; },
       "says no handshake completed and still reports what was negotiated, which would be a measurement of something that did not happen"},
      {[](auto&, auto& b) { Unfinished(b), b.leaf_fingerprint_sh_a256 = "aa"; },
       "says no handshake completed and still carries a certificate, which nothing could have presented"},
      {[](auto&, auto& b) { Unfinished(b), b.chain_complete = true; },
       "says no handshake completed and calls the chain complete, and there was no chain"},
      {[](auto&, auto& b) { Unfinished(b), b.name_covered = false; },
       "says no handshake completed and still says whether a certificate covers the name, and none arrived"},
      {[](auto&, auto& b) { b.not_completed = "timeout"; },
       "says the handshake completed and also says why it did not"},
      {[](auto&, auto& b) { b.matches_first_address = true; },
       "carries the full chain and a comparison against the first address, and the row carrying the chain IS the first address"},
      {[](auto&, auto& b) { b.chain->clear(); },
       "carries neither the chain nor a comparison against the one that does, so it says nothing about what this address presented"},
      {[](auto&, auto& b) { b.leaf_fingerprint_sh_a256 = "bb"; },
       "reports a leaf fingerprint that is not the fingerprint of the first certificate in its own chain"},
      {[](auto&, auto& b) { (*b.chain)[1].issuer = ""; },
       "carries a certificate at position 1 with no issuer at all, which RFC 5280 forbids - so nothing can say who signed it"},
      {[](auto&, auto& b) { (*b.chain)[1].fingerprint_sh_a256 = "", (*b.chain)[0].issuer = ""; },
       "carries a certificate at position 0 with no issuer at all, which RFC 5280 forbids - so nothing can say who signed it"},
      {[](auto&, auto& b) { (*b.chain)[1].fingerprint_sh_a256 = ""; },
       "carries a certificate at position 1 with no fingerprint, and the fingerprint is the evidence a claim about interception has to travel with"},
      {[](auto&, auto& b) { LaterRow(b), b.name_covered.reset(); },
       "presented a certificate and does not say whether it covers the name this run asked for"},
      {[](auto&, auto& b) { NothingPresented(b), b.chain = std::vector<Certificate>{{}}; },
       "says nothing was presented and still carries a chain, so it contradicts itself about what arrived"},
      {[](auto&, auto& b) { NothingPresented(b), b.matches_first_address = false; },
       "says nothing was presented and still compares what it presented against the first address"},
      {[](auto&, auto& b) { NothingPresented(b), b.chain_complete = true; },
       "says nothing was presented and calls the chain complete, and there was no chain"},
      {[](auto&, auto& b) { NothingPresented(b), b.name_covered = true; },
       "says nothing was presented and still says whether it covers the name"},
  };
  ExpectBreaches(SoundHandshake(), &Finding::tls_handshake, cases);
}

TEST(Breach, SoundHandshakeRows) {
  const std::vector<BreachCase<TLSHandshake>> cases{
      {[](auto&, auto& b) { LaterRow(b); }, std::nullopt},
      {[](auto&, auto& b) { LaterRow(b), b.matches_first_address = false; }, std::nullopt},
      {[](auto&, auto& b) { NothingPresented(b); }, std::nullopt},
      {[](auto&, auto& b) { Unfinished(b); }, std::nullopt},
  };
  ExpectBreaches(SoundHandshake(), &Finding::tls_handshake, cases);
}

}  // namespace
}  // namespace lv::validate
