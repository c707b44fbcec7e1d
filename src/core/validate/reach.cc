// Rules of the connection and handshake bodies.
#include <fmt/format.h>

#include "base/text.h"
#include "core/netaddr/netaddr.h"
#include "core/validate/rules.h"

namespace lv::validate {
namespace {

using report::TLSHandshake;

// Checks TCP connection and TLS handshake bodies, returning a sentence for the first rule broken,
// or an empty optional. ConnectBreach requires an IP literal, a port from 1 to 65535, an outcome
// on the closed list, and zero time for outcomes that never reached the address. HandshakeBreach
// checks the address and port, then splits three ways. An unfinished handshake may carry only its
// reason. A row with a leaf fingerprint goes through the presented-certificate rules. A completed
// row without a leaf fingerprint must claim nothing about a certificate.
bool IsPort(std::int64_t p) {
  return p >= 1 && p <= 65535;
}

bool HasChain(const TLSHandshake& b) {
  // An engaged but empty chain counts as no chain.
  return b.chain && !b.chain->empty();
}

// A handshake that did not complete measured nothing and received nothing.
std::optional<std::string> UnfinishedBreach(const TLSHandshake& b) {
  if (b.not_completed.empty())
    return "says no handshake completed and does not say why, and silence about a failure is forbidden";
  // A cipher suite of 0 counts as none negotiated.
  if (!b.version.empty() || b.cipher_suite != 0 || !b.alpn.empty())
    return "says no handshake completed and still reports what was negotiated, which would be a measurement of something that did not happen";
  if (HasChain(b) || !b.leaf_fingerprint_sh_a256.empty())
    return "says no handshake completed and still carries a certificate, which nothing could have presented";
  if (b.chain_complete)
    return "says no handshake completed and calls the chain complete, and there was no chain";
  if (b.name_covered)
    return "says no handshake completed and still says whether a certificate covers the name, and none arrived";
  return {};
}

std::optional<std::string> ChainBreach(const std::vector<report::Certificate>& chain) {
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // Returns at the first failing certificate and checks the issuer before the fingerprint. With
    // faults at positions 0 and 1, position 0 is the one reported.
    if (chain[i].issuer.empty())
      return fmt::format(
          "carries a certificate at position {} with no issuer at all, which RFC 5280 forbids - so nothing can say who signed it",
          i);
    if (chain[i].fingerprint_sh_a256.empty())
      return fmt::format(
          "carries a certificate at position {} with no fingerprint, and the fingerprint is the evidence a claim about interception has to travel with",
          i);
  }
  return {};
}

// Only the first address's row carries the chain; every other row compares against it.
std::optional<std::string> PresentedBreach(const TLSHandshake& b) {
  // matches_first_address counts as present whatever its value, so even false is a comparison. The
  // chain row must leave it empty, and a row without a chain must set it.
  if (HasChain(b) && b.matches_first_address)
    return "carries the full chain and a comparison against the first address, and the row carrying the chain IS the first address";
  if (!HasChain(b) && !b.matches_first_address)
    return "carries neither the chain nor a comparison against the one that does, so it says nothing about what this address presented";
  // HasChain being true guarantees front() has an element. The leaf must be the chain's first
  // certificate: "aa" against "aa" passes.
  if (HasChain(b) && b.chain->front().fingerprint_sh_a256 != b.leaf_fingerprint_sh_a256)
    return "reports a leaf fingerprint that is not the fingerprint of the first certificate in its own chain";
  if (HasChain(b)) {
    if (auto s = ChainBreach(*b.chain)) return s;
  }
  // Either true or false in name_covered satisfies this; only an empty value fails.
  if (!b.name_covered)
    return "presented a certificate and does not say whether it covers the name this run asked for";
  return {};
}

// A completed handshake with no leaf fingerprint must carry nothing that depends on a certificate.
std::optional<std::string> NothingPresentedBreach(const TLSHandshake& b) {
  if (HasChain(b))
    return "says nothing was presented and still carries a chain, so it contradicts itself about what arrived";
  if (b.matches_first_address)
    return "says nothing was presented and still compares what it presented against the first address";
  if (b.chain_complete)
    return "says nothing was presented and calls the chain complete, and there was no chain";
  if (b.name_covered) return "says nothing was presented and still says whether it covers the name";
  return {};
}

// An IP literal; an IPv6 one may carry the zone it was reached through ("fe80::1%eth0").
bool IsAddress(std::string_view a) {
  const auto percent = a.find('%');
  if (percent == std::string_view::npos) return netaddr::IsLiteral(a);
  auto ip = netaddr::ParseIP(a.substr(0, percent));
  return ip && !ip->v4 && percent + 1 < a.size();
}

}  // namespace

std::optional<std::string> ConnectBreach(const report::TCPConnect& b) {
  if (b.address.empty()) return "carries a connection attempt to no address at all";
  if (!IsAddress(b.address))
    return fmt::format(
        "says it connected to {}, which is a name rather than an address - this layer connects to what the previous one resolved",
        text::Quote(b.address));
  // IsPort takes a 64-bit value; 0 and 65536 both fall outside 1 to 65535.
  if (!IsPort(b.port)) return fmt::format("carries port {}, which is not a port", b.port);
  if (!b.outcome.Valid())
    return fmt::format("carries the outcome {}, which is outside the closed list",
                       text::Quote(b.outcome.String()));
  if (b.duration_ms < 0)
    return fmt::format("says connecting to {} took {} milliseconds", b.address, b.duration_ms);
  // Outcomes that did not reach the address must report exactly 0 milliseconds. Reached outcomes
  // may report any non-negative time.
  if (!b.outcome.Reached() && b.duration_ms != 0)
    return fmt::format("says {} was never actually tried ({}) and still reports {} milliseconds spent",
                       b.address, b.outcome.String(), b.duration_ms);
  return {};
}

std::optional<std::string> HandshakeBreach(const TLSHandshake& b) {
  if (b.address.empty())
    return "carries no address, and a row nobody can attribute is a row nobody can act on";
  if (!IsPort(b.port)) return fmt::format("reports port {}, which is not a port", b.port);
  // The completed flag picks the branch before anything else is examined, so an unfinished row is
  // judged only by the unfinished rules.
  if (!b.completed) return UnfinishedBreach(b);
  if (!b.not_completed.empty()) return "says the handshake completed and also says why it did not";
  // A non-empty leaf fingerprint is what marks a row as having presented a certificate.
  if (!b.leaf_fingerprint_sh_a256.empty()) return PresentedBreach(b);
  return NothingPresentedBreach(b);
}

}  // namespace lv::validate
