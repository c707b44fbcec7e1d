#include "core/report/answer.h"

namespace lv::report {

Answer Unknown(const status::Reason& reason, std::string detail) {
  return Answer{status::kUnknown, reason, std::move(detail), {}};
}

std::optional<Answer> Unwired(std::initializer_list<Port> ports) {
  for (const auto& p : ports) {
    if (!p.wired) return Unknown(status::kProbeError, std::string(p.missing));
  }
  return std::nullopt;
}

Answer Unfinished(const Error& err) {
  return Unknown(status::kProbeError, "this layer could not finish: " + err.Text());
}

}  // namespace lv::report
