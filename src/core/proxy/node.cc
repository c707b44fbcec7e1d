// Node.js with NODE_USE_ENV_PROXY=1: its http agent and its fetch (undici) read NO_PROXY apart,
// and both changed between releases.
#include <algorithm>

#include "core/proxy/internal.h"

namespace lv::proxy::internal {
namespace {

bool InIPv4Range(std::string_view entry, std::string_view host) {
  auto dash = entry.find('-');
  auto second = entry.find('-', dash + 1);
  auto lo = netaddr::ParseIP(Trim(entry.substr(0, dash)));
  auto hi = netaddr::ParseIP(
      Trim(entry.substr(dash + 1, second == std::string_view::npos ? second : second - dash - 1)));
  auto h = netaddr::ParseIP(host);
  if (!lo || !hi || !h || !lo->v4 || !hi->v4 || !h->v4) return false;
  return V4Value(*lo) <= V4Value(*h) && V4Value(*h) <= V4Value(*hi);
}

Decision HttpRead(std::string_view list, const Target& t, bool since_24_16) {
  if (list.empty()) return Decision{};
  std::string host = Lower(StripBrackets(t.host));
  std::string with_port = host + ":" + PortOrDefault(t);
  for (auto raw : Split(list, ',')) {
    auto trimmed = Trim(raw);
    auto e = Lower(trimmed);
    bool match = e == "*" || e == host || e == with_port;
    if (!match && StartsWith(e, ".")) {
      match = since_24_16 ? (host == e.substr(1) || EndsWith(host, e)) : EndsWith(host, e.substr(1));
    }
    if (!match && StartsWith(e, "*.")) match = EndsWith(host, e.substr(1));
    if (!match && e.find('-') != std::string::npos) match = InIPv4Range(e, host);
    if (match) return Direct(trimmed);
  }
  return Decision{};
}

struct FetchSwitches {
  bool apex, bare_ipv6, trailing_dot, wildcard;
};

struct FetchEntry {
  std::string_view raw;
  std::string name;
  unsigned long port = 0;
  bool wildcard = false;
};

unsigned long PortNumber(std::string_view digits) {
  unsigned long v = 0;
  for (char c : digits) v = std::min(v * 10 + static_cast<unsigned long>(c - '0'), 1000000UL);
  return v;
}

FetchEntry ParseFetchEntry(std::string_view raw, FetchSwitches s) {
  FetchEntry e{raw, "", 0, false};
  std::string_view name = raw;
  bool done = false;
  if (s.bare_ipv6) {
    auto close = raw.find(']');
    if (StartsWith(raw, "[") && close != std::string_view::npos && close + 1 < raw.size() &&
        raw[close + 1] == ':' && AllDigits(raw.substr(close + 2))) {
      name = raw.substr(1, close - 1);
      e.port = PortNumber(raw.substr(close + 2));
      done = true;
    } else if (StartsWith(raw, "[") && EndsWith(raw, "]")) {
      name = StripBrackets(raw);
      done = true;
    } else if (std::count(raw.begin(), raw.end(), ':') > 1) {
      done = true;
    }
  }
  if (!done) {
    auto colon = raw.rfind(':');
    if (colon != std::string_view::npos && colon != 0 && AllDigits(raw.substr(colon + 1))) {
      e.port = PortNumber(raw.substr(colon + 1));
      name = raw.substr(0, colon);
    }
  }
  if (s.apex) {
    if (StartsWith(name, "*.")) {
      name.remove_prefix(2);
    } else if (StartsWith(name, ".")) {
      name.remove_prefix(1);
    }
  }
  if (s.trailing_dot) name = DropTrailingDot(name);
  e.name = Lower(name);
  e.wildcard = s.wildcard && StartsWith(raw, "*");
  return e;
}

bool FetchMatches(const FetchEntry& e, const std::string& host, unsigned long port, FetchSwitches s) {
  if (s.wildcard && e.name == "*") return e.port == 0 || e.port == port;
  if (e.port != 0 && e.port != port) return false;
  if (s.apex) return (!e.wildcard && e.name == host) || EndsWith(host, "." + e.name);
  if (!StartsWith(e.name, ".") && !StartsWith(e.name, "*")) return e.name == host;
  std::string_view rest = e.name;
  if (StartsWith(rest, "*")) rest.remove_prefix(1);
  return EndsWith(host, rest);
}

Decision FetchRead(std::string_view list, const Target& t, FetchSwitches s) {
  std::vector<FetchEntry> entries;
  for (auto piece : TrimmedSplit(list, ", \t\n\v\f\r")) entries.push_back(ParseFetchEntry(piece, s));
  if (entries.empty()) return Decision{};
  if (!s.wildcard && list == "*") return Direct("*", kBasisWholeValue);
  std::string host = Lower(StripBrackets(t.host));
  if (!s.bare_ipv6 && host.find(':') != std::string::npos) host = "[" + host + "]";
  if (s.trailing_dot) host = std::string(DropTrailingDot(host));
  unsigned long port = PortNumber(PortOrDefault(t));
  for (const auto& e : entries) {
    if (FetchMatches(e, host, port, s)) return Direct(e.raw);
  }
  return Decision{};
}

}  // namespace

Decision NodeHttp(std::string_view list, const Target& t) {
  return HttpRead(list, t, false);
}
Decision NodeHttp2416(std::string_view list, const Target& t) {
  return HttpRead(list, t, true);
}
Decision NodeFetch(std::string_view list, const Target& t) {
  return FetchRead(list, t, {false, false, false, false});
}
Decision NodeFetch24141(std::string_view list, const Target& t) {
  return FetchRead(list, t, {true, false, false, false});
}
Decision NodeFetch268(std::string_view list, const Target& t) {
  return FetchRead(list, t, {true, true, false, false});
}
Decision NodeFetch2682(std::string_view list, const Target& t) {
  return FetchRead(list, t, {true, true, true, false});
}
Decision NodeFetch2611(std::string_view list, const Target& t) {
  return FetchRead(list, t, {true, true, true, true});
}

}  // namespace lv::proxy::internal
