// Masking a finding: its summary, then the text fields of the body its kind names.
#pragma once

#include "core/redact/redaction.h"
#include "core/report/finding.h"

namespace lv::redact {

// A copy of f with its Summary and its body's texts masked; fields not named by the kind's rule,
// every Caveats list among them, are kept as they are.
report::Finding MaskFinding(Redaction& r, const report::Finding& f);

}  // namespace lv::redact
