#include <algorithm>
#include <set>

#include "core/resolve/walk.h"

namespace lv::resolve {

report::Divergence classify(const std::vector<std::string>& direct, const std::vector<std::string>& system,
                            bool directAnswered, bool systemAnswered) {
  const std::set<std::string> d(direct.begin(), direct.end());
  const std::set<std::string> s(system.begin(), system.end());
  if (d.empty() && s.empty()) {
    return directAnswered || systemAnswered ? report::DivergenceAgreeNone : report::DivergenceNeitherAnswered;
  }
  if (d.empty() || s.empty()) return report::DivergenceOneSided;
  if (d == s) return report::DivergenceAgree;
  const auto shared = std::ranges::count_if(d, [&](const std::string& a) { return s.contains(a); });
  if (shared == 0) return report::DivergenceDisjoint;
  const bool dOnly = static_cast<std::size_t>(shared) < d.size();
  const bool sOnly = static_cast<std::size_t>(shared) < s.size();
  if (dOnly && sOnly) return report::DivergenceOverlap;
  return report::DivergenceSuperset;
}

}  // namespace lv::resolve
