// The small resolver that answers a PAC script's name questions.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/resolve/resolve.h"

namespace lv::dns {

using ScriptLookup = std::function<Result<std::vector<std::string>>(const std::string& host)>;

// Asks each resolver for A, then AAAA, under one deadline of budget for the whole lookup; the first
// reply with addresses wins. A name that exists without addresses gives none and no error.
ScriptLookup Lookup(resolve::Exchange exchange, std::vector<std::string> resolvers, resolve::QueryID query_id,
                    std::chrono::nanoseconds budget);

// Two bytes from the kernel's random source: a query identifier an off-path sender cannot guess.
std::uint16_t QueryID();

}  // namespace lv::dns
