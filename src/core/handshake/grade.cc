#include "core/handshake/grade.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/handshake/row.h"

namespace lv::handshake {
namespace {

const std::vector<Certificate> kNoChain;

// Everything counted while the rows are made.
struct Tally {
  int completed = 0, others = 0;
  NotHeard notHeard;
  NameTally names;
  bool complete = false;
};

bool sameChain(const std::vector<Certificate>& a, const std::vector<Certificate>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.FingerprintSHA256 == y.FingerprintSHA256; });
}

// The leaf was signed by itself or by a certificate the server sent.
bool whole(const std::vector<Certificate>& chain) {
  return !chain.empty() && (chain.front().SelfSigned || chain.front().IssuerSent);
}

std::string detailFor(const Tally& t, const std::vector<Certificate>& first, int n) {
  if (t.completed == 0) return fmt::format("none of the {} address(es) completed a TLS handshake", n);
  if (first.empty()) {
    return fmt::format(
        "{} of {} address(es) completed a handshake and presented no certificate, so nothing on this machine "
        "has anything to judge - this is a fact about the server rather than about this machine",
        t.completed, n);
  }
  if (t.names.notCovered > 0) return nameDetail(t.names);
  if (!t.complete) {
    return fmt::format(
        "the server presented {} certificate(s) and did not send the issuer of the first one, so only a "
        "client that already holds it can build a path",
        first.size());
  }
  if (t.names.commonOnly > 0) return nameDetail(t.names);
  if (t.others > 0) {
    return fmt::format(
        "{} of {} address(es) completed a handshake, and they did not all present the same chain",
        t.completed, n);
  }
  return fmt::format(
      "{} of {} address(es) completed a handshake and presented the same chain of {} certificate(s)",
      t.completed, n, first.size());
}

// When nothing completed, why not decides between a limit of the run and a finding.
void judgeUnheard(Result& r, const Tally& t, int n) {
  const NotHeard& h = t.notHeard;
  if (h.skipped + h.refused > 0) {
    r.Status = status::UNKNOWN;
    r.Reason = h.skipped > 0 ? status::SkippedBudget : status::ProbeError;
    r.Detail = notFinishedDetail(h.skipped, h.refused, n);
  } else if (h.ended > 0) {
    r.Status = status::UNKNOWN;
    r.Reason = status::Undetermined;
    r.Detail = fmt::format(
        "this program's own TLS library ended the handshake with {} of {} address(es) itself ({}), so "
        "whether "
        "another client would complete it cannot be told here",
        h.ended, n, h.endedWords);
  } else if (h.unopened > 0) {
    r.Status = status::UNKNOWN;
    r.Reason = status::TransportError;
    r.Detail = fmt::format(
        "no TLS handshake could start with {} of {} address(es): layer L3 connected to them, and the second "
        "connection made for the handshake did not open ({}) - so what the server presents was not "
        "established, and running the diagnosis again may get further",
        h.unopened, n, h.unopenedWords);
  } else {
    r.Status = status::FAIL;
  }
}

status::Status statusOf(const Tally& t, const std::vector<Certificate>& first) {
  if (first.empty() || t.names.notCovered > 0) return status::FAIL;
  if (t.complete && t.names.commonOnly == 0 && t.others == 0) return status::PASS;
  return status::WARN;
}

void handOver(Result& r, const std::vector<Certificate>& first, const Tally& t) {
  r.ChainWhole = t.complete;
  r.OtherChains = t.others;
  if (first.empty()) return;
  r.Presented.emplace();
  for (const auto& c : first) {
    if (!c.Raw.empty()) r.Presented->push_back(c.Raw);
  }
  r.Leaf = toReport(first.front());
}

}  // namespace

void NameTally::Count(const Presented& p) {
  if (p.Chain.empty()) return;
  ++withLeaf;
  const Certificate* leaf = &p.Chain.front();
  if (p.Name == NameInCommonNameOnly) {
    if (!first) first = leaf;
    ++commonOnly;
  } else if (p.Name == NameNotCovered) {
    if (notCovered == 0) first = leaf;  // a leaf that does not cover the name outranks a common-name one
    ++notCovered;
  }
}

Result Grade(const std::vector<Outcome>& outcomes, const Input& in) {
  auto carrier = std::find_if(outcomes.begin(), outcomes.end(),
                              [](const Outcome& o) { return o.Completed() && !o.Presented.Chain.empty(); });
  const auto& first = carrier == outcomes.end() ? kNoChain : carrier->Presented.Chain;
  const std::string firstLeaf = first.empty() ? "" : first.front().FingerprintSHA256;
  Tally t;
  t.names.host = in.ServerName;
  t.complete = whole(first);

  Result r;
  for (auto it = outcomes.begin(); it != outcomes.end(); ++it) {
    if (!it->Completed()) {
      if (it->Err) t.notHeard.Count(*it->Err);
      r.Findings.push_back(FailedRow(*it, in.Port));
      continue;
    }
    ++t.completed;
    t.names.Count(it->Presented);
    Comparison cmp;
    if (it != carrier) {
      cmp.MatchesFirst = LeafFingerprint(it->Presented) == firstLeaf;
      cmp.SameChain = sameChain(it->Presented.Chain, first);
      if (!cmp.SameChain) ++t.others;
    }
    r.Findings.push_back(CompletedRow(*it, in.Port, cmp, t.complete));
  }

  int n = static_cast<int>(outcomes.size());
  r.Detail = detailFor(t, first, n);
  if (t.completed == 0) {
    judgeUnheard(r, t, n);
  } else {
    r.Status = statusOf(t, first);
  }
  handOver(r, first, t);
  return r;
}

}  // namespace lv::handshake
