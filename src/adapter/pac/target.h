// Where an automatic configuration script would be fetched from.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace lv::pac {

inline constexpr ErrorId kErrSchemeRefused{
    "linkvetter fetches an automatic configuration script over http or https and over nothing else"};

// The host and port a script address will be fetched from ("[v6]:port" for IPv6), or why it cannot be.
lv::Result<std::string> Target(std::string_view address);

}  // namespace lv::pac
