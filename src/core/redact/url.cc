#include "core/redact/url.h"

#include <algorithm>

#include "core/redact/credentials.h"
#include "core/url/authority.h"

namespace lv::redact {
namespace {

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ":" followed by one or more digits.
bool IsPort(std::string_view s) {
  return s.size() >= 2 && s[0] == ':' && AllDigits(s.substr(1));
}

std::optional<std::string_view> SchemeOf(std::string_view raw) {
  auto colon = raw.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!url::IsSchemeChar(raw[i], i == 0)) return std::nullopt;
  }
  return raw.substr(0, colon);
}

bool HasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The host part holds together: a closed bracket literal or a name, each with an optional port.
bool ValidHost(std::string_view hostport) {
  auto hp = url::SplitHostPort(hostport);
  if (hp.host.find(' ') != std::string_view::npos) return false;
  if (hp.host.starts_with('[') && !hp.host.ends_with(']')) return false;
  return hp.port.empty() || hp.port == ":" || IsPort(hp.port);
}

std::string_view CutAfter(std::string_view& s, char sep) {
  auto at = s.find(sep);
  if (at == std::string_view::npos) return {};
  auto tail = s.substr(at + 1);
  s = s.substr(0, at);
  return tail;
}

}  // namespace

HostPort SplitPort(std::string_view authority) {
  auto hp = url::SplitHostPort(authority);
  if (hp.port.empty() || hp.port == ":" || IsPort(hp.port)) return {hp.host, hp.port};
  return {authority, {}};
}

std::optional<URLParts> ParseUrl(std::string_view raw) {
  if (HasControl(raw)) return std::nullopt;
  auto scheme = SchemeOf(raw);
  if (!scheme) return std::nullopt;
  URLParts u;
  u.scheme = *scheme;
  auto rest = raw.substr(scheme->size() + 1);
  u.fragment = CutAfter(rest, '#');
  u.query = CutAfter(rest, '?');
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  auto slash = std::min(rest.find('/'), rest.size());
  auto authority = rest.substr(0, slash);
  u.path = rest.substr(slash);
  auto parts = url::SplitAuthority(authority);
  u.has_user_info = parts.userinfo.has_value();
  if (!ValidHost(parts.hostport)) return std::nullopt;
  u.host = parts.hostport;
  return u;
}

std::string MaskQueryValues(std::string_view query) {
  std::string out;
  for (std::size_t start = 0;;) {
    auto end = std::min(query.find('&', start), query.size());
    auto part = query.substr(start, end - start);
    if (auto eq = part.find('='); eq != std::string_view::npos) {
      out.append(part.substr(0, eq + 1));
      out.append(kRedacted);
    } else if (!part.empty()) {
      out.append(kRedacted);
    }
    if (end == query.size()) return out;
    out.push_back('&');
    start = end + 1;
  }
}

}  // namespace lv::redact
