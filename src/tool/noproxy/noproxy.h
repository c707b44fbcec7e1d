// The NO_PROXY tester: which programs go to one address directly and which through the proxy under
// one NO_PROXY list, each program reading the list its own way. Reads nothing from the machine.
#pragma once

#include <string_view>

#include "base/error.h"
#include "tool/toolkit/outcome.h"

namespace lv::noproxy {

// A refusal (toolkit::RefusalOf) when the list or the address cannot be read; a plain error when one
// of the readings fails to answer.
Result<toolkit::Outcome> Ask(std::string_view list, std::string_view address);

}  // namespace lv::noproxy
