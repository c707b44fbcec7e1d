// The address-and-port text under which an address is dialled and allowed.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace lv::tcp::live {

// "a.b.c.d:port" or "[v6%zone]:port" with the address in canonical form; an error for a port outside
// 1..65535 or an address that is not an IP literal.
lv::Result<std::string> Target(std::string_view address, int port);

}  // namespace lv::tcp::live
