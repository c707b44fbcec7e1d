// How a runtime probe opens the trust store row of one instance and leaves it without a verdict.
#pragma once

#include <string>

#include "base/error.h"
#include "core/report/bodies.h"

namespace lv::probe {

// The row of one instance of a runtime, its store in the given form, not judged yet.
report::TrustStore Row(std::string runtime, std::string instance, report::StoreForm form);

// The row with no verdict, the sentence why in its place. A step that cannot tell fails with the
// sentence as its error's text, so the row takes that text.
report::TrustStore LeftOpen(report::TrustStore row, std::string why);
report::TrustStore LeftOpen(report::TrustStore row, const Error& why);

}  // namespace lv::probe
