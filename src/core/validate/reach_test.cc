#include "core/validate/fixtures_test.h"

namespace lv::validate {
namespace {

TEST(Breach, TCPConnect) {
  const std::vector<BreachCase<TCPConnect>> cases{
      {[](auto&, auto& b) { b.Address = ""; }, "carries a connection attempt to no address at all"},
      {[](auto&, auto& b) { b.Address = "example.test"; },
       "says it connected to \"example.test\", which is a name rather than an address - this layer connects "
       "to what "
       "the previous one resolved"},
      {[](auto&, auto& b) { b.Address = "[2001:db8::1]"; },
       "says it connected to \"[2001:db8::1]\", which is a name rather than an address - this layer connects "
       "to "
       "what the previous one resolved"},
      {[](auto&, auto& b) { b.Port = 0; }, "carries port 0, which is not a port"},
      {[](auto&, auto& b) { b.Port = 65536; }, "carries port 65536, which is not a port"},
      {[](auto&, auto& b) { b.Outcome = ConnectOutcome("blocked"); },
       "carries the outcome \"blocked\", which is outside the closed list"},
      {[](auto&, auto& b) { b.DurationMS = -1; }, "says connecting to 192.0.2.10 took -1 milliseconds"},
      {[](auto&, auto& b) { b.Outcome = OutcomeNotAttempted; },
       "says 192.0.2.10 was never actually tried (not_attempted) and still reports 20 milliseconds spent"},
      {[](auto&, auto& b) { b.Outcome = OutcomeRefusedByRule, b.DurationMS = 1; },
       "says 192.0.2.10 was never actually tried (refused_by_rule) and still reports 1 milliseconds spent"},
  };
  expectBreaches(soundConnect(), &Finding::TCPConnect, cases);
}

TEST(Breach, SoundConnectEdges) {
  const std::vector<BreachCase<TCPConnect>> cases{
      {[](auto&, auto& b) { b.Address = "2001:db8::1", b.Port = 65535; }, ""},
      {[](auto&, auto& b) { b.Outcome = OutcomeRefusedByRule, b.DurationMS = 0, b.Port = 1; }, ""},
      {[](auto&, auto& b) { b.Outcome = OutcomeTimeout; }, ""},
  };
  expectBreaches(soundConnect(), &Finding::TCPConnect, cases);
}

void unfinished(TLSHandshake& b) {
  b = TLSHandshake{.Address = b.Address, .Port = b.Port, .NotCompleted = "the server reset the connection"};
}

void nothingPresented(TLSHandshake& b) {
  b.LeafFingerprintSHA256 = "", b.Chain.reset(), b.ChainComplete = false, b.NameCovered.reset();
}

// A row for an address other than the first: no chain, a comparison against the first.
void laterRow(TLSHandshake& b) {
  b.Chain.reset(), b.MatchesFirstAddress = true;
}

TEST(Breach, TLSHandshake) {
  const std::vector<BreachCase<TLSHandshake>> cases{
      {[](auto&, auto& b) { b.Address = ""; },
       "carries no address, and a row nobody can attribute is a row nobody can act on"},
      {[](auto&, auto& b) { b.Port = -443; }, "reports port -443, which is not a port"},
      {[](auto&, auto& b) { unfinished(b), b.NotCompleted = ""; },
       "says no handshake completed and does not say why, and silence about a failure is forbidden"},
      {[](auto&, auto& b) { unfinished(b), b.ALPN = "h2"; },
       "says no handshake completed and still reports what was negotiated, which would be a measurement of "
       "something that did not happen"},
      {[](auto&, auto& b) { unfinished(b), b.CipherSuite = 0x1301; },
       "says no handshake completed and still reports what was negotiated, which would be a measurement of "
       "something that did not happen"},
      {[](auto&, auto& b) { unfinished(b), b.LeafFingerprintSHA256 = "aa"; },
       "says no handshake completed and still carries a certificate, which nothing could have presented"},
      {[](auto&, auto& b) { unfinished(b), b.ChainComplete = true; },
       "says no handshake completed and calls the chain complete, and there was no chain"},
      {[](auto&, auto& b) { unfinished(b), b.NameCovered = false; },
       "says no handshake completed and still says whether a certificate covers the name, and none arrived"},
      {[](auto&, auto& b) { b.NotCompleted = "timeout"; },
       "says the handshake completed and also says why it did not"},
      {[](auto&, auto& b) { b.MatchesFirstAddress = true; },
       "carries the full chain and a comparison against the first address, and the row carrying the chain IS "
       "the "
       "first address"},
      {[](auto&, auto& b) { b.Chain->clear(); },
       "carries neither the chain nor a comparison against the one that does, so it says nothing about what "
       "this "
       "address presented"},
      {[](auto&, auto& b) { b.LeafFingerprintSHA256 = "bb"; },
       "reports a leaf fingerprint that is not the fingerprint of the first certificate in its own chain"},
      {[](auto&, auto& b) { (*b.Chain)[1].Issuer = ""; },
       "carries a certificate at position 1 with no issuer at all, which RFC 5280 forbids - so nothing can "
       "say who "
       "signed it"},
      {[](auto&, auto& b) { (*b.Chain)[1].FingerprintSHA256 = "", (*b.Chain)[0].Issuer = ""; },
       "carries a certificate at position 0 with no issuer at all, which RFC 5280 forbids - so nothing can "
       "say who "
       "signed it"},
      {[](auto&, auto& b) { (*b.Chain)[1].FingerprintSHA256 = ""; },
       "carries a certificate at position 1 with no fingerprint, and the fingerprint is the evidence a claim "
       "about "
       "interception has to travel with"},
      {[](auto&, auto& b) { laterRow(b), b.NameCovered.reset(); },
       "presented a certificate and does not say whether it covers the name this run asked for"},
      {[](auto&, auto& b) { nothingPresented(b), b.Chain = std::vector<Certificate>{{}}; },
       "says nothing was presented and still carries a chain, so it contradicts itself about what arrived"},
      {[](auto&, auto& b) { nothingPresented(b), b.MatchesFirstAddress = false; },
       "says nothing was presented and still compares what it presented against the first address"},
      {[](auto&, auto& b) { nothingPresented(b), b.ChainComplete = true; },
       "says nothing was presented and calls the chain complete, and there was no chain"},
      {[](auto&, auto& b) { nothingPresented(b), b.NameCovered = true; },
       "says nothing was presented and still says whether it covers the name"},
  };
  expectBreaches(soundHandshake(), &Finding::TLSHandshake, cases);
}

TEST(Breach, SoundHandshakeRows) {
  const std::vector<BreachCase<TLSHandshake>> cases{
      {[](auto&, auto& b) { laterRow(b); }, ""},
      {[](auto&, auto& b) { laterRow(b), b.MatchesFirstAddress = false; }, ""},
      {[](auto&, auto& b) { nothingPresented(b); }, ""},
      {[](auto&, auto& b) { unfinished(b); }, ""},
  };
  expectBreaches(soundHandshake(), &Finding::TLSHandshake, cases);
}

}  // namespace
}  // namespace lv::validate
