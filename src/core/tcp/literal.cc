/*
 * Parses an address text into an IP and an optional zone, rejecting an empty zone after '%' and
 * any zone on an IPv4 address.
 */
#include "core/tcp/literal.h"

namespace lv::tcp {

std::optional<Literal> ParseLiteral(std::string_view text) {
  std::string_view zone;
  if (auto pct = text.find('%'); pct != std::string_view::npos) {
    zone = text.substr(pct + 1);
    text = text.substr(0, pct);
    if (zone.empty()) return std::nullopt;
  }
  auto ip = netaddr::ParseIP(text);
  if (!ip || (ip->v4 && !zone.empty())) return std::nullopt;
  return Literal{*ip, std::string(zone)};
}

}  // namespace lv::tcp
