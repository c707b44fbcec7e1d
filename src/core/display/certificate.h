// The words every page uses for a certificate's subject and names.
#pragma once

#include <string>

#include "core/report/bodies.h"

namespace lv::display {

// The visible subject, or a sentence saying why there is none.
std::string SubjectText(const report::Certificate& c);

// The visible DNS names joined by ", "; without names, "none presented" for a leaf and empty for a
// CA, whose names nobody expects.
std::string NamesLine(const report::Certificate& c);

}  // namespace lv::display
