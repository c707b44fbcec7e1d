/*
 * Splits URL authorities into userinfo, host and port, and classifies bytes for schemes and host
 * names. Each function returns views into its argument, so they stay valid only while that text
 * lives.
 */
#include "core/url/authority.h"

#include <algorithm>

namespace lv::url {

AuthorityParts SplitAuthority(std::string_view authority) {
  auto at = authority.rfind('@');
  if (at == std::string_view::npos) return {std::nullopt, authority};
  return {authority.substr(0, at), authority.substr(at + 1)};
}

std::size_t AuthorityEnd(std::string_view value, std::size_t start) {
  auto at = value.rfind('@');
  auto from = at == std::string_view::npos || at < start ? start : at;
  return std::min(value.find_first_of("/?#", from), value.size());
}

HostPort SplitHostPort(std::string_view hostport) {
  if (hostport.starts_with('[')) {
    auto close = hostport.rfind(']');
    if (close == std::string_view::npos) return {hostport, {}};
    auto rest = hostport.substr(close + 1);
    if (rest.starts_with(':')) return {hostport.substr(0, close + 1), rest};
    return {hostport, {}};
  }
  // Exactly one ":" splits the host from the port. None, or more than one (as in "::1"), leaves
  // everything as host with an empty port.
  auto colon = hostport.find(':');
  if (colon == std::string_view::npos || hostport.find(':', colon + 1) != std::string_view::npos) {
    return {hostport, {}};
  }
  return {hostport.substr(0, colon), hostport.substr(colon)};
}

HostPort SplitHostPortAtFirstBracket(std::string_view hostport) {
  if (!hostport.starts_with('[')) return SplitHostPort(hostport);
  // find, not rfind: "[::1]]" ends at the first "]", so port is "]".
  auto close = hostport.find(']');
  if (close == std::string_view::npos) return {hostport, {}};
  return {hostport.substr(0, close + 1), hostport.substr(close + 1)};
}

bool BareIPv6(HostPort hp) {
  return !hp.host.starts_with('[') && std::count(hp.host.begin(), hp.host.end(), ':') > 1;
}

bool IsSchemeChar(char c, bool first) {
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// Every byte from 0x80 up passes, so UTF-8 names get through without checking each sequence.
bool IsHostByte(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c == '-' || c == '.' || c == '_' || c == '~' || c >= 0x80;
}

}  // namespace lv::url
