#include <fmt/format.h>

#include "app/run/answer.h"
#include "base/text.h"
#include "core/validate/validate.h"

namespace lv::run {

std::string ContractBreach(const Answer& a) {
  if (!a.Status.Valid()) {
    return fmt::format("answered with the status {}, which is outside the vocabulary", text::Quote(a.Status.String()));
  }
  if (a.Status == status::UNKNOWN && !a.Reason.Valid()) {
    return fmt::format("reported {} with the reason {}, which is outside the closed list", a.Status.String(),
                       text::Quote(a.Reason.String()));
  }
  if (a.Status != status::UNKNOWN && !a.Reason.empty()) {
    return fmt::format("reported {} and still carried the reason {}", a.Status.String(), text::Quote(a.Reason.String()));
  }
  if (a.Status != status::PASS && a.Detail.empty()) {
    return fmt::format("reported {} without a detail line saying what happened", a.Status.String());
  }
  if (a.Findings) {
    for (std::size_t i = 0; i < a.Findings->size(); ++i) {
      std::string breach = validate::Breach((*a.Findings)[i]);
      if (!breach.empty()) return fmt::format("returned a finding at position {} that {}", i, breach);
    }
  }
  return {};
}

}  // namespace lv::run
