// The verdict: one status, one sentence a person reads first, the deciding layer and the exit code,
// worked out from the layer results alone.
#pragma once

#include <span>

#include "core/report/model.h"

namespace lv::report {

// Results are taken in walk order. A status word outside the vocabulary counts as UNKNOWN for the
// status and the exit code, and as none of the four words in the sentence's counts.
Verdict Assess(std::span<const LayerResult> results);

}  // namespace lv::report
