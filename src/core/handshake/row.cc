// One finding per address: a failed row says why, a completed row what was negotiated and how its
// chain compares with the first address's.
#include <fmt/format.h>

#include "core/handshake/row.h"

namespace lv::handshake {
namespace {

// Unchecked gives no answer, so the row leaves name_covered unset. A common-name-only match counts
// as not covered.
std::optional<bool> Covered(NameMatch m) {
  if (m == kNameUnchecked) return std::nullopt;
  return m == kNameCovered;
}

std::string NameSuffix(const Presented& p) {
  if (p.name == kNameInCommonNameOnly)
    return ", and its certificate names " + p.server_name + " only in its common name";
  if (p.name == kNameNotCovered) return ", and its certificate does not cover " + p.server_name;
  return "";
}

std::string CompletedSummary(const Outcome& o, int port, const Comparison& cmp) {
  const auto& chain = o.presented.chain;
  std::string head = fmt::format("{} on port {} ", o.address, port);
  if (chain.empty()) {
    head += "completed a handshake and presented no certificate";
  } else if (!cmp.matches_first) {
    head += fmt::format("presented {} certificate(s)", chain.size());
  } else if (!*cmp.matches_first) {
    head += "presented a DIFFERENT certificate from the first address";
  } else if (cmp.same_chain) {
    head += "presented the same chain as the first address";
  } else {
    head += "presented the same certificate as the first address, in a DIFFERENT chain";
  }
  return head + NameSuffix(o.presented);
}

report::Finding Finding(std::string summary, report::TLSHandshake body) {
  report::Finding f;
  f.kind = report::kKindTlsHandshake;
  f.summary = std::move(summary);
  f.source = report::kSourceDetected;
  f.tls_handshake = std::move(body);
  return f;
}

}  // namespace

std::string LeafFingerprint(const Presented& p) {
  return p.chain.empty() ? "" : p.chain.front().fingerprint_sh_a256;
}

report::Finding FailedRow(const Outcome& o, int port) {
  report::TLSHandshake b;
  b.address = o.address;
  b.port = port;
  // The reason comes from ReasonFor, and the summary repeats it after the address and port.
  b.not_completed = ReasonFor(o);
  auto summary = fmt::format("{} on port {}: {}", o.address, port, b.not_completed);
  return Finding(std::move(summary), std::move(b));
}

report::Finding CompletedRow(const Outcome& o, int port, const Comparison& cmp, bool chain_whole) {
  const Presented& p = o.presented;
  report::TLSHandshake b;
  b.address = o.address;
  b.port = port;
  b.completed = true;
  b.version = p.version;
  b.cipher_suite = p.cipher_suite;
  b.cipher_suite_name = p.cipher_suite_name;
  b.alpn = p.protocol;
  b.server_name = p.server_name;
  b.client_certificate_requested = p.client_certificate_requested;
  b.leaf_fingerprint_sh_a256 = LeafFingerprint(p);
  // The leaf comparison and name result are set only when a leaf exists, so a chainless completed
  // row reports neither.
  if (!b.leaf_fingerprint_sh_a256.empty()) {
    b.matches_first_address = cmp.matches_first;
    b.name_covered = Covered(p.name);
  }
  // Only the carrier row carries the chain and chain_complete; the other rows describe only how
  // they compare with it.
  if (!cmp.matches_first) {  // the carrier
    b.chain_complete = chain_whole;
    b.chain.emplace();
    for (const auto& c : p.chain) b.chain->push_back(ToReport(c));
  }
  return Finding(CompletedSummary(o, port, cmp), std::move(b));
}

}  // namespace lv::handshake
