/*
 * Builds refusal errors, finds them again inside an error, and orders a tool's checks by status,
 * then by the tool's preferred IDs, then as they came.
 */
#include "tool/toolkit/outcome.h"

#include <algorithm>
#include <memory>

namespace lv::toolkit {
namespace {

std::size_t StatusRank(const status::Status& s) {
  static const status::Status kOrder[] = {status::kFail, status::kWarn, status::kUnknown, status::kPass};
  // A status not in kOrder gets rank 4, after PASS.
  return static_cast<std::size_t>(std::find(std::begin(kOrder), std::end(kOrder), s) - std::begin(kOrder));
}

}  // namespace

Error Refuse(std::string reason) {
  // reason is copied into the detail before it is moved into the error's text; the other order
  // would hand the detail a moved-from string.
  auto detail = std::make_shared<Refusal>(reason);
  return Error::With(std::move(detail), std::move(reason));
}

const Refusal* RefusalOf(const Error& err) {
  return err.As<Refusal>();
}

std::vector<Check>& SortChecks(std::vector<Check>& checks, std::span<const std::string_view> order) {
  auto id_rank = [&](const std::string& id) {
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), id) - order.begin());
  };
  std::stable_sort(checks.begin(), checks.end(), [&](const Check& a, const Check& b) {
    auto ka = std::pair(StatusRank(a.status), id_rank(a.id));
    auto kb = std::pair(StatusRank(b.status), id_rank(b.id));
    return ka < kb;
  });
  return checks;
}

}  // namespace lv::toolkit
