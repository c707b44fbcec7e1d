// The rules every finding and every finished report keeps before anything is written: a field that
// contradicts another, a measurement of something that did not happen, or a claim of interception
// without its evidence is refused with a fixed sentence.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "core/report/model.h"

namespace lv::validate {

// Nullopt when f keeps every rule; otherwise the sentence of the first rule it breaks, written as
// the rest of a sentence whose subject is the finding.
std::optional<std::string> Breach(const report::Finding& f);

// Nothing when r keeps every rule; otherwise one error naming every problem, one per line, in the
// order found.
Result<> Validate(const report::Report& r);

}  // namespace lv::validate
