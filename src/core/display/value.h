// The short value a page shows beside a finding's summary, read from the finding's body.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/report/finding.h"

namespace lv::display {

// The value as raw report text (not yet made visible); nullopt when the body has none to show.
std::optional<std::string> FindingValue(const report::Finding& f);

// Whether f only says that a variable is unset, by default: such findings are gathered by name
// on one line instead of a row each.
bool IsUnsetVariable(const report::Finding& f);

// The caveats of the first body that carries them (PAC script, proxy stack, proxy challenge), or
// null.
const std::vector<std::string>* Caveats(const report::Finding& f);

// A layer's findings as the pages write them: each finding that is not an unset variable, in
// order, and the names of the unset variables, listed together after them.
struct Gathered {
  std::vector<const report::Finding*> rows;
  std::vector<std::string> unset;
};
Gathered GatherUnset(const std::vector<report::Finding>& findings);

}  // namespace lv::display
