// One finding per address: a failed row says why, a completed row what was negotiated and how its
// chain compares with the first address's.
#include <fmt/format.h>

#include "core/handshake/row.h"

namespace lv::handshake {
namespace {

std::optional<bool> covered(NameMatch m) {
  if (m == NameUnchecked) return std::nullopt;
  return m == NameCovered;
}

std::string nameSuffix(const Presented& p) {
  if (p.Name == NameInCommonNameOnly)
    return ", and its certificate names " + p.ServerName + " only in its common name";
  if (p.Name == NameNotCovered) return ", and its certificate does not cover " + p.ServerName;
  return "";
}

std::string completedSummary(const Outcome& o, int port, const Comparison& cmp) {
  const auto& chain = o.Presented.Chain;
  std::string head = fmt::format("{} on port {} ", o.Address, port);
  if (chain.empty()) {
    head += "completed a handshake and presented no certificate";
  } else if (!cmp.MatchesFirst) {
    head += fmt::format("presented {} certificate(s)", chain.size());
  } else if (!*cmp.MatchesFirst) {
    head += "presented a DIFFERENT certificate from the first address";
  } else if (cmp.SameChain) {
    head += "presented the same chain as the first address";
  } else {
    head += "presented the same certificate as the first address, in a DIFFERENT chain";
  }
  return head + nameSuffix(o.Presented);
}

report::Finding finding(std::string summary, report::TLSHandshake body) {
  report::Finding f;
  f.Kind = report::KindTLSHandshake;
  f.Summary = std::move(summary);
  f.Source = report::SourceDetected;
  f.TLSHandshake = std::move(body);
  return f;
}

}  // namespace

std::string LeafFingerprint(const Presented& p) {
  return p.Chain.empty() ? "" : p.Chain.front().FingerprintSHA256;
}

report::Finding FailedRow(const Outcome& o, int port) {
  report::TLSHandshake b;
  b.Address = o.Address;
  b.Port = port;
  b.NotCompleted = reasonFor(o);
  auto summary = fmt::format("{} on port {}: {}", o.Address, port, b.NotCompleted);
  return finding(std::move(summary), std::move(b));
}

report::Finding CompletedRow(const Outcome& o, int port, const Comparison& cmp, bool chainWhole) {
  const Presented& p = o.Presented;
  report::TLSHandshake b;
  b.Address = o.Address;
  b.Port = port;
  b.Completed = true;
  b.Version = p.Version;
  b.CipherSuite = p.CipherSuite;
  b.CipherSuiteName = p.CipherSuiteName;
  b.ALPN = p.Protocol;
  b.ServerName = p.ServerName;
  b.ClientCertificateRequested = p.ClientCertificateRequested;
  b.LeafFingerprintSHA256 = LeafFingerprint(p);
  if (!b.LeafFingerprintSHA256.empty()) {
    b.MatchesFirstAddress = cmp.MatchesFirst;
    b.NameCovered = covered(p.Name);
  }
  if (!cmp.MatchesFirst) {  // the carrier
    b.ChainComplete = chainWhole;
    b.Chain.emplace();
    for (const auto& c : p.Chain) b.Chain->push_back(toReport(c));
  }
  return finding(completedSummary(o, port, cmp), std::move(b));
}

}  // namespace lv::handshake
