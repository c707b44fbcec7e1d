// Go's net/http: loopback always direct, "*" anywhere, CIDR networks, addresses and domains with
// an optional port.
#include "core/proxy/internal.h"

namespace lv::proxy::internal {
namespace {

std::optional<netaddr::IP> NoZone(std::string_view s) {
  if (auto zone = s.find('%'); zone != std::string_view::npos) s = s.substr(0, zone);
  auto ip = netaddr::ParseIP(s);
  if (!ip) return std::nullopt;
  return Unmap(*ip);
}

// Any 127.x.x.x address counts as loopback, including its IPv4-mapped IPv6 form. For IPv6, the
// address is compared with ::1, built from a default IP whose last byte is set to 1.
bool Loopback(std::string_view host) {
  auto ip = netaddr::ParseIP(host);
  if (!ip) return false;
  auto v = Unmap(*ip);
  if (v.v4) return v.bytes[12] == 127;
  netaddr::IP one;
  one.bytes[15] = 1;
  return v == one;
}

// Go's reading of an address and bit count; an IPv4-mapped IPv6 network covers IPv4 addresses.
std::optional<bool> CidrMatches(std::string_view entry, const std::optional<netaddr::IP>& host) {
  auto slash = entry.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto digits = entry.substr(slash + 1);
  auto net = netaddr::ParseIP(entry.substr(0, slash));
  if (!AllDigits(digits) || digits.size() > 3 || !net) return std::nullopt;
  int bits = std::stoi(std::string(digits));
  if (bits > (net->v4 ? 32 : 128)) return std::nullopt;
  if (!host) return false;
  auto mapped = Unmap(*net);
  if (!net->v4 && mapped.v4) {
    if (!host->v4) return false;
    return PrefixMatch(mapped, *host, bits > 96 ? bits - 96 : 0);
  }
  return net->v4 == host->v4 && PrefixMatch(*net, *host, bits);
}

// host:port split the way Go splits it; nullopt when the text is not of that form.
std::optional<std::pair<std::string_view, std::string_view>> SplitHostPort(std::string_view s) {
  auto colon = s.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host;
  std::size_t j = 0, k = 0;
  if (StartsWith(s, "[")) {
    auto end = s.find(']');
    if (end == std::string_view::npos || end + 1 != colon) return std::nullopt;
    host = s.substr(1, end - 1);
    j = 1;
    k = end + 1;
  } else {
    host = s.substr(0, colon);
    if (host.find(':') != std::string_view::npos) return std::nullopt;
  }
  if (s.substr(j).find('[') != std::string_view::npos) return std::nullopt;
  if (s.substr(k).find(']') != std::string_view::npos) return std::nullopt;
  return std::make_pair(host, s.substr(colon + 1));
}

// Tries the forms in a fixed order: network, then host with an optional port, then an exact
// address, then a domain suffix. An entry without a port matches the target on any port.
bool EntryMatches(std::string_view entry, const std::string& host, const std::optional<netaddr::IP>& host_ip,
                  const std::string& port) {
  if (auto cidr = CidrMatches(entry, host_ip)) return *cidr;
  std::string_view part = entry, entry_port;
  if (auto split = SplitHostPort(entry)) std::tie(part, entry_port) = *split;
  if (part.empty()) return false;
  bool port_ok = entry_port.empty() || entry_port == port;
  if (part.find('%') == std::string_view::npos) {
    if (auto ip = netaddr::ParseIP(part)) return host_ip && Unmap(*ip) == *host_ip && port_ok;
  }
  // Go tries domains on address hosts as well: "2.3" sends 10.1.2.3 direct.
  std::string domain(part);
  // "*.example.com" becomes ".example.com", which matches only subdomains. "example.com" without a
  // leading dot matches itself and its subdomains.
  if (StartsWith(domain, "*.")) domain.erase(0, 1);
  bool match =
      StartsWith(domain, ".") ? EndsWith(host, domain) : (host == domain || EndsWith(host, "." + domain));
  return match && port_ok;
}

}  // namespace

// "localhost" and loopback addresses go direct before the list is looked at. A "*" in any position
// wins over every other entry. A scheme other than http or https leaves the port empty, so entries
// that carry a port never match.
Decision Go(std::string_view list, const Target& t) {
  auto bare = StripBrackets(t.host);
  if (bare == "localhost" || Loopback(bare)) return Decision{true, "", std::string(kBasisLocal)};
  auto entries = Split(list, ',');
  for (auto entry : entries) {
    if (Lower(Trim(entry)) == "*") return Direct(Trim(entry));
  }
  std::string host = Lower(Trim(bare));
  std::string port = t.port;
  if (port.empty()) port = t.scheme == "http" ? "80" : t.scheme == "https" ? "443" : "";
  auto host_ip = NoZone(host);
  for (auto entry : entries) {
    auto e = Lower(Trim(entry));
    if (!e.empty() && EntryMatches(e, host, host_ip, port)) return Direct(Trim(entry));
  }
  return Decision{};
}

}  // namespace lv::proxy::internal
