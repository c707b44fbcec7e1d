#include <fmt/format.h>

#include "core/trust/internal.h"

namespace lv::trust {

std::string anchorsText(const report::TrustStore& s) {
  if (s.UnreadableCount > 0) {
    return fmt::format(
        "{} anchors, and {} certificate(s) in the store that this program's own certificate parser could not "
        "read",
        s.TrustAnchorCount, s.UnreadableCount);
  }
  return fmt::format("{} anchors", s.TrustAnchorCount);
}

std::string summaryOf(const report::TrustStore& s) {
  if (!s.TrustsPresentedChain) {
    return fmt::format("{} {} could not be assessed: {}", s.Runtime, s.Instance, s.NotAssessed);
  }
  if (*s.TrustsPresentedChain) {
    return fmt::format("{} {} trusts the presented chain ({})", s.Runtime, s.Instance, anchorsText(s));
  }
  if (!s.RefusalDetail.empty()) {
    return fmt::format("{} {} does NOT trust the presented chain ({} anchors) - {}", s.Runtime, s.Instance,
                       s.TrustAnchorCount, s.RefusalDetail);
  }
  return fmt::format("{} {} does NOT trust the presented chain ({} anchors)", s.Runtime, s.Instance,
                     s.TrustAnchorCount);
}

}  // namespace lv::trust
