// The name helpers and the resolver helpers.
#include <algorithm>

#include "core/netaddr/netaddr.h"
#include "core/pac/helpers.h"

namespace lv::pac {

bool IsPlainHostName(std::string_view host) {
  return host.find('.') == std::string_view::npos;
}

bool DNSDomainIs(std::string_view host, std::string_view domain) {
  return host.ends_with(domain);
}

bool LocalHostOrDomainIs(std::string_view host, std::string_view hostdom) {
  if (host == hostdom) return true;
  if (!IsPlainHostName(host)) return false;
  return hostdom.size() > host.size() && hostdom.starts_with(host) && hostdom[host.size()] == '.';
}

int DNSDomainLevels(std::string_view host) {
  return static_cast<int>(std::count(host.begin(), host.end(), '.'));
}

std::optional<std::string> DNSResolve(const Ports& p, std::string_view host) {
  if (auto ip = netaddr::ParseIP(host)) return netaddr::String(*ip);
  if (!p.resolve) return std::nullopt;
  auto answers = p.resolve(host);
  if (!answers) return std::nullopt;
  std::optional<netaddr::IP> any;
  for (const auto& a : *answers) {
    auto ip = netaddr::ParseIP(a);
    if (!ip) continue;
    if (ip->v4) return netaddr::String(*ip);
    if (!any) any = ip;
  }
  if (any) return netaddr::String(*any);
  return std::nullopt;
}

bool IsResolvable(const Ports& p, std::string_view host) {
  return DNSResolve(p, host).has_value();
}

bool IsInNet(const Ports& p, std::string_view host, std::string_view pattern, std::string_view mask) {
  auto resolved = DNSResolve(p, host);
  if (!resolved) return false;
  auto h = netaddr::ParseIP(*resolved), pat = netaddr::ParseIP(pattern), m = netaddr::ParseIP(mask);
  if (!h || !pat || !m || !h->v4 || !pat->v4 || !m->v4) return false;
  for (std::size_t i = 12; i < 16; ++i) {
    if ((h->bytes[i] & m->bytes[i]) != (pat->bytes[i] & m->bytes[i])) return false;
  }
  return true;
}

std::pair<std::string, bool> MyIPAddress(const Ports& p) {
  if (p.local_address) {
    auto a = p.local_address();
    if (a) {
      if (auto ip = netaddr::ParseIP(*a)) return {netaddr::String(*ip), true};
    }
  }
  return {"127.0.0.1", false};
}

}  // namespace lv::pac
