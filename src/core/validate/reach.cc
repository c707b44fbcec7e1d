// Rules of the connection and handshake bodies.
#include <fmt/format.h>

#include "base/text.h"
#include "core/netaddr/netaddr.h"
#include "core/validate/rules.h"

namespace lv::validate {
namespace {

using report::TLSHandshake;

bool isPort(std::int64_t p) {
  return p >= 1 && p <= 65535;
}

bool hasChain(const TLSHandshake& b) {
  return b.Chain && !b.Chain->empty();
}

// A handshake that did not complete measured nothing and received nothing.
std::string unfinishedBreach(const TLSHandshake& b) {
  if (b.NotCompleted.empty())
    return "says no handshake completed and does not say why, and silence about a failure is forbidden";
  if (!b.Version.empty() || b.CipherSuite != 0 || !b.ALPN.empty())
    return "says no handshake completed and still reports what was negotiated, which would be a measurement "
           "of "
           "something that did not happen";
  if (hasChain(b) || !b.LeafFingerprintSHA256.empty())
    return "says no handshake completed and still carries a certificate, which nothing could have presented";
  if (b.ChainComplete)
    return "says no handshake completed and calls the chain complete, and there was no chain";
  if (b.NameCovered)
    return "says no handshake completed and still says whether a certificate covers the name, and none "
           "arrived";
  return {};
}

std::string chainBreach(const std::vector<report::Certificate>& chain) {
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (chain[i].Issuer.empty())
      return fmt::format(
          "carries a certificate at position {} with no issuer at all, which RFC 5280 forbids - so nothing "
          "can say "
          "who signed it",
          i);
    if (chain[i].FingerprintSHA256.empty())
      return fmt::format(
          "carries a certificate at position {} with no fingerprint, and the fingerprint is the evidence a "
          "claim "
          "about interception has to travel with",
          i);
  }
  return {};
}

// Only the first address's row carries the chain; every other row compares against it.
std::string presentedBreach(const TLSHandshake& b) {
  if (hasChain(b) && b.MatchesFirstAddress)
    return "carries the full chain and a comparison against the first address, and the row carrying the "
           "chain IS "
           "the first address";
  if (!hasChain(b) && !b.MatchesFirstAddress)
    return "carries neither the chain nor a comparison against the one that does, so it says nothing about "
           "what "
           "this address presented";
  if (hasChain(b) && b.Chain->front().FingerprintSHA256 != b.LeafFingerprintSHA256)
    return "reports a leaf fingerprint that is not the fingerprint of the first certificate in its own chain";
  if (hasChain(b)) {
    if (std::string s = chainBreach(*b.Chain); !s.empty()) return s;
  }
  if (!b.NameCovered)
    return "presented a certificate and does not say whether it covers the name this run asked for";
  return {};
}

std::string nothingPresentedBreach(const TLSHandshake& b) {
  if (hasChain(b))
    return "says nothing was presented and still carries a chain, so it contradicts itself about what "
           "arrived";
  if (b.MatchesFirstAddress)
    return "says nothing was presented and still compares what it presented against the first address";
  if (b.ChainComplete)
    return "says nothing was presented and calls the chain complete, and there was no chain";
  if (b.NameCovered) return "says nothing was presented and still says whether it covers the name";
  return {};
}

}  // namespace

std::string connectBreach(const report::TCPConnect& b) {
  if (b.Address.empty()) return "carries a connection attempt to no address at all";
  if (!netaddr::IsLiteral(b.Address))
    return fmt::format(
        "says it connected to {}, which is a name rather than an address - this layer connects to what the "
        "previous "
        "one resolved",
        text::Quote(b.Address));
  if (!isPort(b.Port)) return fmt::format("carries port {}, which is not a port", b.Port);
  if (!b.Outcome.Valid())
    return fmt::format("carries the outcome {}, which is outside the closed list",
                       text::Quote(b.Outcome.String()));
  if (b.DurationMS < 0)
    return fmt::format("says connecting to {} took {} milliseconds", b.Address, b.DurationMS);
  if (!b.Outcome.Reached() && b.DurationMS != 0)
    return fmt::format("says {} was never actually tried ({}) and still reports {} milliseconds spent",
                       b.Address, b.Outcome.String(), b.DurationMS);
  return {};
}

std::string handshakeBreach(const TLSHandshake& b) {
  if (b.Address.empty())
    return "carries no address, and a row nobody can attribute is a row nobody can act on";
  if (!isPort(b.Port)) return fmt::format("reports port {}, which is not a port", b.Port);
  if (!b.Completed) return unfinishedBreach(b);
  if (!b.NotCompleted.empty()) return "says the handshake completed and also says why it did not";
  if (!b.LeafFingerprintSHA256.empty()) return presentedBreach(b);
  return nothingPresentedBreach(b);
}

}  // namespace lv::validate
