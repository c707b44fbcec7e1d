/*
 * Builds the explanatory texts the TCP layer attaches to its answer: a note when the addresses mix
 * IPv4 and IPv6, and the reason given when no address connected and some were never tried.
 */
#include <fmt/format.h>

#include "core/tcp/internal.h"
#include "core/tcp/literal.h"

namespace lv::tcp {

std::string FamilyNote(const std::vector<std::string>& addresses) {
  int v4 = 0, v6 = 0;
  for (const auto& a : addresses) {
    auto lit = ParseLiteral(a);
    // Texts that are not IP literals, such as host names, zoned IPv4 or an empty zone, count in
    // neither family.
    if (!lit) continue;
    ++(lit->ip.v4 ? v4 : v6);  // an IPv4-mapped IPv6 literal was written as IPv6, so counts as one
  }
  // For 1 IPv4 and 2 IPv6 addresses this gives ", across 1 IPv4 and 2 IPv6"; a single family gives
  // an empty note.
  if (v4 == 0 || v6 == 0) return "";
  return fmt::format(", across {} IPv4 and {} IPv6", v4, v6);
}

std::string NotFinishedDetail(int skipped, int refused, int addresses) {
  std::string why;
  // The branch is chosen by cause: budget only, both the budget and the rule, or the rule only.
  if (refused == 0) {
    why = fmt::format("{} of {} were never tried, because this layer ran out of its own time budget first",
                      skipped, addresses);
  } else if (skipped > 0) {
    why = fmt::format(
        "{} of {} were never tried because this layer ran out of its own time budget, and {} more were refused by this run's own rule about where it may connect",
        skipped, addresses, refused);
  } else {
    why = fmt::format(
        "{} of {} were never tried, because this run's own rule about where it may connect refused them",
        refused, addresses);
  }
  return "no address accepted a connection, and this layer did not finish trying: " + why +
         " - so this is a limit of this run rather than a finding about those addresses";
}

}  // namespace lv::tcp
