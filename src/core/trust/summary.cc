/*
 * Builds the one-line text for a store's row. SummaryOf picks its wording from
 * trusts_presented_chain: nullopt means not assessed, true means trusted, false means refused.
 * Only the trusted wording uses AnchorsText, which adds a clause when some certificates could not
 * be parsed.
 */
#include <fmt/format.h>

#include "core/trust/internal.h"

namespace lv::trust {

std::string AnchorsText(const report::TrustStore& s) {
  if (s.unreadable_count > 0) {
    return fmt::format(
        "{} anchors, and {} certificate(s) in the store that this program's own certificate parser could not read",
        s.trust_anchor_count, s.unreadable_count);
  }
  return fmt::format("{} anchors", s.trust_anchor_count);
}

std::string SummaryOf(const report::TrustStore& s) {
  if (!s.trusts_presented_chain) {
    return fmt::format("{} {} could not be assessed: {}", s.runtime, s.instance, s.not_assessed);
  }
  if (*s.trusts_presented_chain) {
    return fmt::format("{} {} trusts the presented chain ({})", s.runtime, s.instance, AnchorsText(s));
  }
  // Refused rows give the bare anchor count, followed by the detail after " - " when there is one.
  if (!s.refusal_detail.empty()) {
    return fmt::format("{} {} does NOT trust the presented chain ({} anchors) - {}", s.runtime, s.instance,
                       s.trust_anchor_count, s.refusal_detail);
  }
  return fmt::format("{} {} does NOT trust the presented chain ({} anchors)", s.runtime, s.instance,
                     s.trust_anchor_count);
}

}  // namespace lv::trust
