/*
 * Compares the direct and system address lists as sets, so order and repeats are ignored. The
 * outcome goes from both empty, to one side empty, to equal, no overlap, partial overlap, and one
 * set holding the other.
 */
#include <algorithm>
#include <set>

#include "core/resolve/walk.h"

namespace lv::resolve {

report::Divergence Classify(const std::vector<std::string>& direct, const std::vector<std::string>& system,
                            bool direct_answered, bool system_answered) {
  const std::set<std::string> d(direct.begin(), direct.end());
  const std::set<std::string> s(system.begin(), system.end());
  // With no addresses on either side, one side answering is enough for "agree none"; only two
  // silent sides count as neither answered.
  if (d.empty() && s.empty()) {
    return direct_answered || system_answered ? report::kDivergenceAgreeNone
                                              : report::kDivergenceNeitherAnswered;
  }
  if (d.empty() || s.empty()) return report::kDivergenceOneSided;
  if (d == s) return report::kDivergenceAgree;
  // Counts the direct addresses that the system set also holds.
  const auto shared = std::ranges::count_if(d, [&](const std::string& a) { return s.contains(a); });
  if (shared == 0) return report::kDivergenceDisjoint;
  const bool d_only = static_cast<std::size_t>(shared) < d.size();
  const bool s_only = static_cast<std::size_t>(shared) < s.size();
  if (d_only && s_only) return report::kDivergenceOverlap;
  // This is reached when one set holds all of the other, in either direction.
  return report::kDivergenceSuperset;
}

}  // namespace lv::resolve
