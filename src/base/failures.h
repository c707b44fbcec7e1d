// The failures more than one layer meets, one identity each. A layer that passes one on adds its own
// words by wrapping (Error::Wrap, Wrapf) and keeps the identity, so every caller tests it with Is.
#pragma once

#include "base/error.h"

namespace lv {

// A place this run did not derive from the target, so nothing may connect to it.
inline constexpr ErrorId kErrRefusedByRule{
    "this address is not in the set of places this run may connect to"};
// Nothing answered in the time allowed: a deadline of this run passed, or the network gave up waiting.
inline constexpr ErrorId kErrTimeout{"nothing answered before the deadline"};
// The run was cancelled before the step finished.
inline constexpr ErrorId kErrCanceled{"the run was interrupted"};
// The step was never tried, because no time was left for it.
inline constexpr ErrorId kErrNotAttempted{"there was no time left to try this"};

}  // namespace lv
