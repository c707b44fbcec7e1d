/*
 * Resolves a host-and-port text into the addresses a connection may go to. Permission is tested
 * for the text itself and, for a name, again for each address it resolved to; a literal skips
 * lookup.
 */
#include "adapter/dial/places.h"

#include <charconv>

#include <fmt/format.h>

#include "adapter/dial/endpoint.h"
#include "base/text.h"
#include "core/tcp/literal.h"
#include "core/url/authority.h"

namespace lv::dial {
namespace {

struct HostAndPort {
  std::string host;  // without the brackets of an IPv6 literal
  int port = 0;
};

// Brackets are removed only when both are present; the port must be all digits within 1..65535 and
// the host non-empty, or else one error names the whole text.
Result<HostAndPort> Read(std::string_view host_port) {
  const url::HostPort hp = url::SplitHostPort(host_port);
  std::string_view host = hp.host;
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  const std::string_view digits = hp.port.empty() ? hp.port : hp.port.substr(1);
  int port = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (host.empty() || digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
      port < 1 || port > 65535) {
    return Fail(fmt::format("{} is not a host and port", text::Quote(host_port)));
  }
  return HostAndPort{std::string(host), port};
}

}  // namespace

Result<Places> PlacesOf(const Context& ctx, const Permission& permission, const Lookup& lookup,
                        std::string_view host_port, const Vouch& vouch) {
  if (!permission) return Fail(Refused(std::string(host_port)));
  if (auto ok = permission(std::string(host_port)); !ok) return Fail(ok.error());
  auto read = Read(host_port);
  if (!read) return Fail(read.error());
  // An IP literal is returned as it stands, with no lookup and no vouch, since the text itself
  // already passed the permission test.
  if (tcp::ParseLiteral(read->host)) return Places{{read->host}, read->port};
  if (!lookup) return Fail(fmt::format("no way to look names up was supplied, so {} was not", read->host));
  auto addresses = lookup(ctx, read->host);
  if (!addresses) return Fail(addresses.error());
  std::vector<std::string> places;
  for (const auto& a : *addresses) {
    auto place = AddressPort(a, read->port);
    if (!place) return Fail(place.error());
    places.push_back(std::move(*place));
  }
  // vouch is told of the name and its resolved places before any of them is tested below.
  if (vouch) vouch(std::string(host_port), places);
  // The name's addresses are where the connection goes, so each passes the same test as any dial.
  for (const auto& place : places) {
    if (auto ok = permission(place); !ok) return Fail(ok.error());
  }
  // The result holds the bare addresses from lookup, not the address-and-port texts that were
  // checked.
  return Places{std::move(*addresses), read->port};
}

}  // namespace lv::dial
