// The unspecified address in an answer: what DNS filters answer for a name they block. It is
// recorded as answered and never handed on, since connecting to it reaches this machine itself.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/netaddr/netaddr.h"
#include "core/resolve/walk.h"

namespace lv::resolve {

std::vector<std::string> Nowhere(const std::vector<std::string>& addresses) {
  std::vector<std::string> out;
  for (const auto& a : addresses) {
    if (netaddr::IsUnspecified(a)) out.push_back(a);
  }
  return out;
}

std::vector<std::string> Somewhere(const std::vector<std::string>& addresses) {
  std::vector<std::string> out;
  for (const auto& a : addresses) {
    if (!netaddr::IsUnspecified(a)) out.push_back(a);
  }
  return out;
}

std::string NowhereClause(const std::vector<std::string>& addresses) {
  auto blocked = Nowhere(addresses);
  if (blocked.empty()) return "";
  return fmt::format(
      ", and {} is the address that means \"nowhere\", which is how DNS filters block a name, so it is not connected to",
      fmt::join(blocked, " and "));
}

}  // namespace lv::resolve
