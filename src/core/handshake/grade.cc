/*
 * Turns the outcome of each address into the layer's Result. Grade picks the carrier, the first
 * outcome that completed with a non-empty chain, and uses its chain as the reference. It then
 * walks every outcome in input order, writing one row each and tallying failures in NotHeard,
 * names in NameTally and chains that differ from the reference. From that Tally it writes the
 * detail and the status, through JudgeUnheard when nothing completed and StatusOf otherwise. Last,
 * it hands the carrier's chain over for the trust layer. NameTally::first points into outcomes.
 */
#include "core/handshake/grade.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/handshake/row.h"

namespace lv::handshake {
namespace {

// An empty chain with static lifetime, so first can be a reference whether or not a carrier
// exists.
const std::vector<Certificate> kNoChain;

// Everything counted while the rows are made.
struct Tally {
  int completed = 0, others = 0;
  NotHeard not_heard;
  NameTally names;
  bool complete = false;
};

bool SameChain(const std::vector<Certificate>& a, const std::vector<Certificate>& b) {
  // The two-range form returns false on differing lengths and compares fingerprints pairwise in
  // order. For example, [A,B] against [A] is false.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.fingerprint_sh_a256 == y.fingerprint_sh_a256;
  });
}

// The leaf was signed by itself or by a certificate the server sent.
bool Whole(const std::vector<Certificate>& chain) {
  // issuer_sent is set only on a leaf, so only the front certificate is checked.
  return !chain.empty() && (chain.front().self_signed || chain.front().issuer_sent);
}

std::string DetailFor(const Tally& t, const std::vector<Certificate>& first, int n) {
  if (t.completed == 0) return fmt::format("none of the {} address(es) completed a TLS handshake", n);
  if (first.empty()) {
    return fmt::format(
        "{} of {} address(es) completed a handshake and presented no certificate, so nothing on this machine has anything to judge - this is a fact about the server rather than about this machine",
        t.completed, n);
  }
  // The order of these checks decides which problem the detail names. A leaf that does not cover
  // the name comes before a missing issuer, which comes before a common-name-only leaf and then
  // differing chains.
  if (t.names.not_covered > 0) return NameDetail(t.names);
  if (!t.complete) {
    return fmt::format(
        "the server presented {} certificate(s) and did not send the issuer of the first one, so only a client that already holds it can build a path",
        first.size());
  }
  if (t.names.common_only > 0) return NameDetail(t.names);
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
void JudgeUnheard(Result& r, const Tally& t, int n) {
  const NotHeard& h = t.not_heard;
  // Any skipped or refused address makes the result unknown before any ended or unopened ones are
  // considered. The reason is kSkippedBudget whenever anything was skipped, even if others were
  // refused.
  if (h.skipped + h.refused > 0) {
    r.status = status::kUnknown;
    r.reason = h.skipped > 0 ? status::kSkippedBudget : status::kProbeError;
    r.detail = NotFinishedDetail(h.skipped, h.refused, n);
  } else if (h.ended > 0) {
    r.status = status::kUnknown;
    r.reason = status::kUndetermined;
    r.detail = fmt::format(
        "this program's own TLS library ended the handshake with {} of {} address(es) itself ({}), so whether another client would complete it cannot be told here",
        h.ended, n, h.ended_words);
  } else if (h.unopened > 0) {
    r.status = status::kUnknown;
    r.reason = status::kTransportError;
    r.detail = fmt::format(
        "no TLS handshake could start with {} of {} address(es): layer L3 connected to them, and the second connection made for the handshake did not open ({}) - so what the server presents was not established, and running the diagnosis again may get further",
        h.unopened, n, h.unopened_words);
  } else {
    // Only rejections, timeouts and other uncounted errors reach here. So do zero outcomes, since
    // every count is then zero.
    r.status = status::kFail;
  }
}

status::Status StatusOf(const Tally& t, const std::vector<Certificate>& first) {
  // For example, a complete chain, no common-name-only leaf and every address on the same chain
  // gives a pass. The same with one address on another chain gives a warning.
  if (first.empty() || t.names.not_covered > 0) return status::kFail;
  if (t.complete && t.names.common_only == 0 && t.others == 0) return status::kPass;
  return status::kWarn;
}

void HandOver(Result& r, const std::vector<Certificate>& first, const Tally& t) {
  r.chain_whole = t.complete;
  r.other_chains = t.others;
  // Without a chain, presented and leaf stay absent while chain_whole and other_chains are still
  // set. Certificates with empty raw bytes are left out of presented.
  if (first.empty()) return;
  r.presented.emplace();
  for (const auto& c : first) {
    if (!c.raw.empty()) r.presented->push_back(c.raw);
  }
  r.leaf = ToReport(first.front());
}

}  // namespace

void NameTally::Count(const Presented& p) {
  if (p.chain.empty()) return;
  ++with_leaf;
  const Certificate* leaf = &p.chain.front();
  // A chain with no leaf is not counted in with_leaf.
  if (p.name == kNameInCommonNameOnly) {
    if (!first) first = leaf;
    ++common_only;
  } else if (p.name == kNameNotCovered) {
    if (not_covered == 0) first = leaf;  // a leaf that does not cover the name outranks a common-name one
    ++not_covered;
  }
}

Result Grade(const std::vector<Outcome>& outcomes, const Input& in) {
  auto carrier = std::find_if(outcomes.begin(), outcomes.end(),
                              [](const Outcome& o) { return o.Completed() && !o.presented.chain.empty(); });
  const auto& first = carrier == outcomes.end() ? kNoChain : carrier->presented.chain;
  // With no carrier, a completed chainless outcome compares equal on both counts, since both its
  // fingerprint and its chain are empty like the reference.
  const std::string first_leaf = first.empty() ? "" : first.front().fingerprint_sh_a256;
  Tally t;
  t.names.host = in.server_name;
  // Computed once, before the loop, because every CompletedRow takes it.
  t.complete = Whole(first);

  Result r;
  for (auto it = outcomes.begin(); it != outcomes.end(); ++it) {
    if (!it->Completed()) {
      // A failed outcome without an error still gets a row but adds nothing to NotHeard.
      if (it->err) t.not_heard.Count(*it->err);
      r.findings.push_back(FailedRow(*it, in.port));
      continue;
    }
    ++t.completed;
    t.names.Count(it->presented);
    Comparison cmp;
    // The carrier's Comparison keeps matches_first empty, which CompletedRow takes as the sign to
    // give that row the full chain.
    if (it != carrier) {
      cmp.matches_first = LeafFingerprint(it->presented) == first_leaf;
      cmp.same_chain = SameChain(it->presented.chain, first);
      if (!cmp.same_chain) ++t.others;
    }
    r.findings.push_back(CompletedRow(*it, in.port, cmp, t.complete));
  }

  int n = static_cast<int>(outcomes.size());
  r.detail = DetailFor(t, first, n);
  if (t.completed == 0) {
    JudgeUnheard(r, t, n);
  } else {
    r.status = StatusOf(t, first);
  }
  HandOver(r, first, t);
  return r;
}

}  // namespace lv::handshake
