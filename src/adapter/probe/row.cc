/*
 * Builds a trust store row from a runtime, an instance and a store form, and fills its
 * not_assessed with a reason string or an Error's text.
 */
#include "adapter/probe/row.h"

#include <utility>

namespace lv::probe {

report::TrustStore Row(std::string runtime, std::string instance, report::StoreForm form) {
  report::TrustStore row;
  row.runtime = std::move(runtime);
  row.instance = std::move(instance);
  row.store_form = std::move(form);
  return row;
}

report::TrustStore LeftOpen(report::TrustStore row, std::string why) {
  row.not_assessed = std::move(why);
  return row;
}

report::TrustStore LeftOpen(report::TrustStore row, const Error& why) {
  return LeftOpen(std::move(row), why.Text());
}

}  // namespace lv::probe
