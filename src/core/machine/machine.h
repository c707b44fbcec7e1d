// Layer L0: the environment variables that decide how this machine and its runtimes trust
// certificates and choose proxies, recorded before anything is contacted.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/answer.h"
#include "core/report/finding.h"
#include "core/status/status.h"

namespace lv::machine {

// Reads one environment variable: nullopt when it is not set, which differs from set to "".
using Lookup = std::function<std::optional<std::string>(std::string_view)>;

// What the layer answers, with nothing to hand on besides.
using Result = report::Answer;

// One finding per variable, in table order. Draws no conclusion from any value, so nothing the
// environment holds makes the status other than PASS.
Result Read(const Lookup& lookup);

// The variables that carry a proxy address, in table order. The proxy layer reads exactly these,
// so both layers look at the same names; both NO_PROXY spellings are among them.
std::vector<std::string_view> ProxyVariables();

}  // namespace lv::machine
