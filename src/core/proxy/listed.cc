// The platform lists: the Windows ProxyOverride and WinHTTP bypass lists, the JVM's
// http.nonProxyHosts and the macOS ExceptionsList.
#include <algorithm>

#include "core/proxy/internal.h"

namespace lv::proxy::internal {
namespace {

constexpr std::string_view kJvmLoopback = "localhost|127.*|[::1]|0.0.0.0|[::0]";

bool JvmMatches(std::string_view e, std::string_view host) {
  if (e == "*") return true;
  bool lead = StartsWith(e, "*"), trail = e.size() > 1 && EndsWith(e, "*");
  auto core = e.substr(lead ? 1 : 0, e.size() - (lead ? 1 : 0) - (trail ? 1 : 0));
  if (lead && trail) return host.find(core) != std::string_view::npos;
  if (lead) return EndsWith(host, core);
  if (trail) return StartsWith(host, core);
  return host == e;
}

bool LocalEntry(std::string_view entry, std::string_view host) {
  return Lower(entry) == "<local>" && host.find('.') == std::string_view::npos;
}

std::string Pattern(std::string_view entry) {
  return Lower(DropTrailingDot(StripBrackets(entry)));
}

bool WinINetMatches(std::string_view entry, const Target& t) {
  if (LocalEntry(entry, t.host)) return true;
  std::string_view rest = entry;
  if (auto sep = rest.find("://"); sep != std::string_view::npos) {
    if (Lower(rest.substr(0, sep)) != t.scheme) return false;
    rest = rest.substr(sep + 3);
  }
  auto colon = rest.rfind(':');
  if (colon != std::string_view::npos && AllDigits(rest.substr(colon + 1))) {
    bool after_bracket = colon > 0 && rest[colon - 1] == ']';
    bool single = rest.substr(0, colon).find(':') == std::string_view::npos;
    if (after_bracket || single) {
      if (rest.substr(colon + 1) != t.port) return false;
      rest = rest.substr(0, colon);
    }
  }
  return StarMatch(Pattern(rest), t.host);
}

bool WinHTTPMatches(std::string_view entry, const Target& t) {
  if (LocalEntry(entry, t.host)) return true;
  std::string p = Pattern(entry);
  auto stars = p.find_first_not_of('*');
  if (stars == 0) return t.host == p;
  return EndsWith(t.host, stars == std::string::npos ? "" : p.substr(stars));
}

bool AbbreviatedNetworkMatches(std::string_view entry, const Target& t) {
  auto slash = entry.find('/');
  auto addr = std::string(entry.substr(0, slash));
  auto digits = entry.substr(slash + 1);
  if (addr.find(':') == std::string::npos) {
    auto parts = std::count(addr.begin(), addr.end(), '.') + 1;
    for (; parts < 4; ++parts) addr += ".0";
  }
  auto net = netaddr::ParseIP(addr);
  auto host = netaddr::ParseIP(t.host);
  if (!net || !host || !AllDigits(digits) || digits.size() > 3) return false;
  int bits = std::stoi(std::string(digits));
  auto n = Unmap(*net), h = Unmap(*host);
  if (bits > (n.v4 ? 32 : 128) || n.v4 != h.v4) return false;
  return PrefixMatch(n, h, bits);
}

template <class Match>
Decision FirstMatch(const std::vector<std::string_view>& entries, Match match) {
  for (auto entry : entries) {
    if (match(entry)) return Direct(entry);
  }
  return Decision{};
}

}  // namespace

Decision WinINet(std::string_view list, const Target& t) {
  return FirstMatch(TrimmedSplit(list, ";"), [&](std::string_view e) { return WinINetMatches(e, t); });
}

Decision WinHTTP(std::string_view list, const Target& t) {
  return FirstMatch(TrimmedSplit(list, "; \t\r\n"), [&](std::string_view e) { return WinHTTPMatches(e, t); });
}

Decision NonProxyHosts(std::string_view list, const Target& t) {
  // The JVM lower-cases the host as the URL writes it (an IPv6 literal in brackets, a trailing dot
  // kept) and each entry, trims nothing, and knows a "*" only at either end of an entry.
  std::string host = Lower(t.host);
  if (host.find(':') != std::string::npos && !StartsWith(host, "[")) host = "[" + host + "]";
  auto match = [&](std::string_view e) { return JvmMatches(Lower(e), host); };
  for (auto entry : Split(list, '|')) {
    if (!entry.empty() && match(entry)) return Direct(entry);
  }
  // It adds its own loopback patterns to any list that is set and not empty.
  if (!list.empty()) {
    for (auto entry : Split(kJvmLoopback, '|')) {
      if (match(entry)) return Decision{true, "", std::string(kBasisLocal)};
    }
  }
  return Decision{};
}

Decision ExceptionsList(std::string_view list, const Target& t) {
  return FirstMatch(TrimmedSplit(list, "\n\r"), [&](std::string_view e) {
    if (e.find('/') != std::string_view::npos && AbbreviatedNetworkMatches(e, t)) return true;
    return StarMatch(Pattern(e), t.host);
  });
}

}  // namespace lv::proxy::internal
