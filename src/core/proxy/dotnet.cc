// .NET: comma-separated names, a leading dot for a domain and everything below it; from .NET 11
// also address networks.
#include "core/proxy/internal.h"

namespace lv::proxy::internal {
namespace {

// An address network: bits is how many leading bits of ip must agree.
struct Network {
  netaddr::IP ip;
  int bits = 0;
};

// Builds the IPv4-mapped form with v4 set, the address big-endian in the last four bytes. For
// example, 0x0a010203 gives bytes ff ff 0a 01 02 03 from index 10.
netaddr::IP FromV4(std::uint32_t v) {
  netaddr::IP ip;
  ip.v4 = true;
  ip.bytes[10] = ip.bytes[11] = 0xff;
  for (int i = 0; i < 4; ++i)
    ip.bytes[static_cast<std::size_t>(12 + i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  return ip;
}

// Drops a %zone suffix before parsing and accepts only IPv6 results.
std::optional<netaddr::IP> IPv6NoZone(std::string_view s) {
  if (auto zone = s.find('%'); zone != std::string_view::npos) s = s.substr(0, zone);
  auto ip = netaddr::ParseIP(s);
  if (!ip || ip->v4) return std::nullopt;
  return ip;
}

// Splits at the last slash. An address without a colon is read leniently, so "10/8" counts. A
// bracketed address may carry ":port" after the bracket, which is dropped, so
// "[2001:db8::]:443/32" is 2001:db8::/32.
std::optional<Network> ParseNetwork(std::string_view entry) {
  auto slash = entry.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto digits = entry.substr(slash + 1);
  if (!AllDigits(digits) || digits.size() > 3) return std::nullopt;
  int bits = std::stoi(std::string(digits));
  auto addr = entry.substr(0, slash);
  if (addr.find(':') == std::string_view::npos) {
    auto v4 = LenientIPv4(addr);
    if (!v4 || bits > 32) return std::nullopt;
    return Network{FromV4(*v4), bits};
  }
  if (StartsWith(addr, "[")) {
    auto close = addr.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    auto rest = addr.substr(close + 1);
    if (!rest.empty() && !(rest[0] == ':' && AllDigits(rest.substr(1)))) return std::nullopt;
    addr = addr.substr(1, close - 1);
  }
  auto v6 = IPv6NoZone(addr);
  if (!v6 || bits > 128) return std::nullopt;
  return Network{*v6, bits};
}

std::optional<netaddr::IP> HostAddress(std::string_view host) {
  if (host.find(':') == std::string_view::npos) {
    if (auto v4 = LenientIPv4(host)) return FromV4(*v4);
    return std::nullopt;
  }
  return IPv6NoZone(host);
}

bool Contains(const Network& net, netaddr::IP host) {
  if (net.ip.v4) host = Unmap(host);
  if (net.ip.v4 != host.v4) return false;
  return PrefixMatch(net.ip, host, net.bits);
}

// Name entries are tried in list order and return at once. Network entries are set aside and tried
// only after every name has failed, so a later name match wins over an earlier network.
Decision Read(std::string_view list, const Target& t, bool networks) {
  // A host containing a colon is wrapped in brackets before name entries are compared with it.
  std::string name = t.host.find(':') != std::string::npos ? "[" + t.host + "]" : t.host;
  std::vector<std::pair<std::string_view, Network>> set_aside;
  for (auto entry : TrimmedSplit(list, ",")) {
    if (networks) {
      if (auto net = ParseNetwork(entry)) {
        set_aside.emplace_back(entry, *net);
        continue;
      }
    }
    auto e = Lower(entry);
    // A leading-dot entry matches the domain itself and anything ending with it; otherwise only an
    // exact, lower-cased match counts.
    bool match = StartsWith(e, ".") ? (name == e.substr(1) || EndsWith(name, e)) : name == e;
    if (match) return Direct(entry);
  }
  // A host that reads as no address skips the networks entirely.
  if (auto host = HostAddress(t.host)) {
    for (const auto& [entry, net] : set_aside) {
      if (Contains(net, *host)) return Direct(entry);
    }
  }
  return Decision{};
}

}  // namespace

Decision DotNet(std::string_view list, const Target& t) {
  return Read(list, t, false);
}
Decision DotNet11(std::string_view list, const Target& t) {
  return Read(list, t, true);
}

}  // namespace lv::proxy::internal
