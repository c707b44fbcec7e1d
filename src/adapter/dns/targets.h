// The address forms under which a resolver is dialled and allowed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lv::dns {

// The resolver as an IP address in canonical form with port 53 ("[v6]:53" for IPv6, "[fe80::53%eth0]:53"
// with a zone).
Result<std::string> Target(std::string_view resolver);
// The resolver as written with ":53" appended, in brackets when it holds a ":".
std::string RawTarget(std::string_view resolver);
// Where the platform's resolver turns when no resolver is configured.
std::vector<std::string> PlatformFallbackResolvers();

}  // namespace lv::dns
