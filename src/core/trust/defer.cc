/*
 * Settles each row whose store defers to another. Such a row takes the verdict, anchor count and
 * wording of the first non-deferring row with the named runtime and instance, unless a refusal of
 * its own stands. SettleDeferred looks targets up in the unsettled input and passes each deferring
 * row to Settle. Deferral is therefore followed one step only, and rows that defer nowhere are
 * copied unchanged.
 */
#include <fmt/format.h>

#include "core/trust/internal.h"

namespace lv::trust {
namespace {

// clang-format off
const char* k_schannel_revocation = "Schannel also checks revocation at the addresses the server's certificate names, which this run does not contact";
const char* k_best_effort = "curl connects with --ssl-revoke-best-effort, which tolerates a certificate that names nowhere to check";
// clang-format on

bool OnSchannel(const report::TrustStore& s) {
  return s.runtime == "curl" && s.backend == "schannel";
}

// Requires row.store.defers_to to be set; target is null when no row matches it. Returns the
// settled copy of row.
Row Settle(Row row, const Row* target, bool leaf_signed_itself) {
  auto& s = row.store;
  std::string name = s.defers_to->runtime + " " + s.defers_to->instance;
  // With a self-signed leaf, a refusal for missing revocation info is dropped, so the row then
  // follows its target like an undecided one.
  if (leaf_signed_itself && s.trusts_presented_chain == false &&
      s.trust_failure == report::kFailureNoRevocationInfo) {
    s.trusts_presented_chain.reset();
    s.trust_failure = {};
  }
  // A refusing target overrides whatever the row said, even its own trust.
  if (target && target->store.trusts_presented_chain == false) {
    s.trusts_presented_chain = false;
    s.trust_failure = target->store.trust_failure;
    s.trust_anchor_count = target->store.trust_anchor_count;
    s.not_assessed.clear();
    row.summary = fmt::format(
        "{} {} does NOT trust the presented chain ({} anchors) - it judges by {}, which refuses it",
        s.runtime, s.instance, s.trust_anchor_count, name);
    return row;
  }
  // Here the row trusts or is undecided. A trusting target gives true with its counts. An
  // undecided or missing target leaves the row undecided even if it said true, and not_assessed
  // says which of the two cases it was.
  if (s.trusts_presented_chain != false) {
    // A refusing target already returned above, so here an engaged verdict on the target means it
    // trusts; the same holds for the count below.
    if (target && target->store.trusts_presented_chain) {
      s.trusts_presented_chain = true;
      s.trust_anchor_count = target->store.trust_anchor_count;
      s.unreadable_count = target->store.unreadable_count;
      s.not_assessed.clear();
      row.summary = fmt::format("{} {} trusts the presented chain ({}) - it judges by {}", s.runtime,
                                s.instance, AnchorsText(s), name);
      if (OnSchannel(s)) row.summary += std::string(", and ") + k_schannel_revocation;
    } else {
      s.trusts_presented_chain.reset();
      s.trust_failure = {};
      s.trust_anchor_count = 0;
      s.not_assessed = target
                           ? fmt::format("it judges by {}, which could not be assessed", name)
                           : fmt::format("it judges by {}, and this run has no answer from that store", name);
      row.summary.clear();
    }
    return row;
  }
  // The row's own refusal stands; the count is borrowed only from a trusting target, else it is 0.
  s.trust_anchor_count =
      target && target->store.trusts_presented_chain ? target->store.trust_anchor_count : 0;
  row.summary = fmt::format("{} {} does NOT accept the presented chain - {}", s.runtime, s.instance,
                            std::string(s.trust_failure.Meaning()));
  if (OnSchannel(s) && s.trust_failure == report::kFailureNoRevocationInfo)
    row.summary += std::string(" - ") + k_best_effort;
  return row;
}

}  // namespace

std::vector<Row> SettleDeferred(const std::vector<Row>& rows, bool leaf_signed_itself) {
  std::vector<Row> out = rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& ref = rows[i].store.defers_to;
    if (!ref) continue;
    const Row* target = nullptr;
    for (const auto& r : rows) {
      if (!r.store.defers_to && r.store.runtime == ref->runtime && r.store.instance == ref->instance) {
        target = &r;
        break;
      }
    }
    out[i] = Settle(rows[i], target, leaf_signed_itself);
  }
  return out;
}

}  // namespace lv::trust
