/*
 * Checks one layer's answer against the engine's contract in a fixed order and returns the first
 * broken rule as the rest of a sentence about the layer. The status must be in the vocabulary. An
 * unknown status needs a reason from the closed list, and every other status must carry none. Any
 * status but pass needs a detail line. Each finding is then validated, and its position is
 * reported when it fails.
 */
#include <fmt/format.h>

#include "app/run/answer.h"
#include "base/text.h"
#include "core/validate/validate.h"

namespace lv::run {

std::optional<std::string> ContractBreach(const Answer& a) {
  if (!a.status.Valid()) {
    return fmt::format("answered with the status {}, which is outside the vocabulary",
                       text::Quote(a.status.String()));
  }
  // An unknown status with an empty reason fails here, provided the empty reason is not valid.
  if (a.status == status::kUnknown && !a.reason.Valid()) {
    return fmt::format("reported {} with the reason {}, which is outside the closed list", a.status.String(),
                       text::Quote(a.reason.String()));
  }
  if (a.status != status::kUnknown && !a.reason.empty()) {
    return fmt::format("reported {} and still carried the reason {}", a.status.String(),
                       text::Quote(a.reason.String()));
  }
  // For a warning with an empty detail this returns "reported" followed by the status and "without
  // a detail line saying what happened".
  if (a.status != status::kPass && a.detail.empty()) {
    return fmt::format("reported {} without a detail line saying what happened", a.status.String());
  }
  for (std::size_t i = 0; i < a.findings.size(); ++i) {
    // Positions count from zero, and only the first failing finding is reported.
    if (auto breach = validate::Breach(a.findings[i]))
      return fmt::format("returned a finding at position {} that {}", i, *breach);
  }
  return {};
}

}  // namespace lv::run
