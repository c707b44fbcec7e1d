// IP literals as addresses arrive from name resolution: IPv4, or IPv6 with an optional zone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/netaddr/netaddr.h"

namespace lv::tcp {

struct Literal {
  netaddr::IP ip;
  std::string zone;  // only ever set on IPv6, never empty when written
};

std::optional<Literal> ParseLiteral(std::string_view text);

}  // namespace lv::tcp
