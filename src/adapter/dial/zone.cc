/*
 * Turns an IPv6 zone into an interface index: an interface name is tried first, then the zone read
 * as a decimal index that must name an existing interface; platform failures pass through and
 * every other miss gives kErrNoSuchZone.
 */
#include "adapter/dial/zone.h"

#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "base/text.h"

namespace lv::dial {
namespace {

std::optional<unsigned> IndexWritten(const std::string& zone) {
  unsigned n = 0;
  auto [end, ec] = std::from_chars(zone.data(), zone.data() + zone.size(), n);
  // Trailing text or 0 is rejected: "3x" and "0" give nullopt, since no interface has index 0.
  if (ec != std::errc() || end != zone.data() + zone.size() || n == 0) return std::nullopt;
  return n;
}

}  // namespace

Result<unsigned> ZoneIndex(const std::string& zone) {
  const auto none = [&] {
    return Fail(Error::Of(kErrNoSuchZone,
                          fmt::format("the zone {} names no interface of this machine", text::Quote(zone))));
  };
  if (zone.empty()) return none();
  auto named = InterfaceIndex(zone);
  if (!named) return Fail(named.error());
  if (*named != 0) return *named;
  auto index = IndexWritten(zone);
  if (!index) return none();
  auto exists = InterfaceExists(*index);
  if (!exists) return Fail(exists.error());
  if (!*exists) return none();
  return *index;
}

}  // namespace lv::dial
