// The PAC ports of the live wiring, with their limits.
#pragma once

#include <string>

#include "adapter/dial/dial.h"
#include "adapter/pac/bounded.h"
#include "adapter/pac/isolated.h"
#include "adapter/pac/resolver.h"
#include "core/proxy/layer.h"

namespace lv::pac {

inline constexpr std::size_t kFetchMax = 1u << 20;

// The Isolated evaluator with the live limits, starting this program's own executable.
Isolated LiveIsolated(Resolve resolve, std::string program);

// Fetches a script under mayReach and evaluates it in a child for the target URL and host.
proxy::EvaluatePort LiveEvaluate(dial::Permission may_reach, Resolve resolve, std::string program,
                                 std::string url, std::string host);

}  // namespace lv::pac
