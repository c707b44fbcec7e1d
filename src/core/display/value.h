// The short value a page shows beside a finding's summary, read from the finding's body.
#pragma once

#include <string>

#include "core/report/finding.h"

namespace lv::display {

// The value as raw report text (not yet made visible); empty when the body has none to show.
std::string FindingValue(const report::Finding& f);

// Whether f only says that a variable is unset, by default: such findings are gathered by name
// on one line instead of a row each.
bool IsUnsetVariable(const report::Finding& f);

}  // namespace lv::display
