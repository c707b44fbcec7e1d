/*
 * Parses URL text into a URL and writes it back. Parse rejects control bytes, then cuts off the
 * fragment, the scheme and the query in that order. It then either stores an opaque rest or reads
 * an authority through SplitAuthority, ParseAuthority and ParseHost, before decoding the path. The
 * path, query and fragment keep their raw forms so String can reproduce them as written, while the
 * userinfo and host are stored decoded and escaped again on output. Hostname and Port split host
 * again with SplitHostPort, so they agree with the parse.
 */
#include "core/url/url.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/text.h"
#include "core/url/authority.h"

namespace lv::url {
namespace {

bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Callers check IsHex first. ORing with 0x20 lowercases a letter: 'B' (0x42) becomes 'b', giving
// 11.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// Splits "scheme:rest"; no scheme when the text does not start with a letter followed by scheme
// characters and a colon.
Result<std::pair<std::string, std::string_view>> SplitScheme(std::string_view raw) {
  // Starting with a digit, "+", "-" or "." means no scheme, as does any other byte before a ":". A
  // leading ":" is an error. "1a:b" has no scheme, while "host:8080" has the scheme "host".
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (IsAlpha(c)) continue;
    if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
      if (i == 0) return std::make_pair(std::string(), raw);
      continue;
    }
    if (c == ':') {
      if (i == 0) return Fail("missing protocol scheme");
      return std::make_pair(text::ToLowerASCII(raw.substr(0, i)), raw.substr(i + 1));
    }
    break;
  }
  return std::make_pair(std::string(), raw);
}

bool ValidUserInfo(std::string_view s) {
  for (char c : s) {
    if (IsAlpha(c) || IsDigit(c)) continue;
    // "@" is allowed because SplitAuthority cuts at the last "@", so any earlier ones stay in the
    // userinfo.
    if (std::string_view("-._:~!$&'()*+,;=%@").find(c) != std::string_view::npos) continue;
    return false;
  }
  return true;
}

// The port text after the host must be empty or digits.
Result<void> CheckPort(std::string_view colon_port) {
  // substr(1) skips the ":"; a lone ":" passes with an empty port.
  for (char c : colon_port.substr(1)) {
    if (!IsDigit(c)) return Fail(fmt::format("invalid port {} after host", text::Quote(colon_port)));
  }
  return {};
}

// Decodes a host name, refusing any byte, raw or escaped, that no host name holds. A ":" stands only
// in an IPv6 address written without brackets, which the caller judges.
Result<std::string> DecodeHostName(std::string_view host) {
  std::string out;
  for (std::size_t i = 0; i < host.size(); ++i) {
    auto c = static_cast<unsigned char>(host[i]);
    if (c == '%') {
      // Two hex digits must follow the "%"; "%4" at the end fails.
      if (i + 2 >= host.size() || !IsHex(host[i + 1]) || !IsHex(host[i + 2])) {
        return Fail(fmt::format("invalid URL escape {}", text::Quote(host.substr(i, 3))));
      }
      auto decoded = static_cast<unsigned char>(HexValue(host[i + 1]) * 16 + HexValue(host[i + 2]));
      // The decoded byte is checked as well, so "%2F" cannot bring in a "/". A decoded ":" is
      // refused, while a raw ":" is allowed.
      if (!IsHostByte(decoded)) {
        auto stands = std::string(1, static_cast<char>(decoded));
        return Fail(fmt::format("the escape {} in the host stands for {}, which a host name cannot hold",
                                text::Quote(host.substr(i, 3)), text::Quote(stands)));
      }
      out += static_cast<char>(decoded);
      i += 2;
      continue;
    }
    if (c != ':' && !IsHostByte(c)) {
      return Fail(fmt::format("invalid character {} in host name", text::Quote(host.substr(i, 1))));
    }
    out += static_cast<char>(c);
  }
  return out;
}

// "[...]" holds an IPv6 address: hexadecimal digits, ":" and "." (a trailing IPv4 part), and after
// an escaped "%" (written "%25") a zone of host-name bytes.
Result<std::string> DecodeLiteral(std::string_view bracketed) {
  // ParseHost has already checked that the text opens with "[" and ends with "]", so the brackets
  // can be dropped here.
  std::string_view inner = bracketed.substr(1, bracketed.size() - 2);
  auto percent = inner.find('%');
  std::string_view address = inner.substr(0, percent);
  bool ok = !address.empty() && std::all_of(address.begin(), address.end(),
                                            [](char c) { return IsHex(c) || c == ':' || c == '.'; });
  if (ok && percent != std::string_view::npos) {
    // A zone must be introduced by "%25". A bare "%" fails, as does an empty zone or one holding
    // ":". The zone is returned decoded with a single "%": "[fe80::1%25eth0]" becomes
    // "[fe80::1%eth0]". An address with no zone comes back unchanged.
    auto zone =
        DecodeHostName(inner.substr(percent + 1 + (inner.substr(percent).starts_with("%25") ? 2 : 0)));
    ok = inner.substr(percent).starts_with("%25") && zone && !zone->empty() &&
         zone->find(':') == std::string::npos;
    if (ok) return "[" + std::string(address) + "%" + *zone + "]";
  }
  if (!ok) return Fail(fmt::format("invalid IPv6 address {} in host", text::Quote(bracketed)));
  return std::string(bracketed);
}

Result<std::string> ParseHost(std::string_view hostport) {
  HostPort hp = SplitHostPort(hostport);
  // The bracket checks use rfind, like SplitHostPort, so both agree on where the literal ends.
  if (hostport.starts_with("[")) {
    auto close = hostport.rfind(']');
    if (close == std::string_view::npos) return Fail("missing ']' in host");
    auto after = hostport.substr(close + 1);
    if (!after.empty() && after[0] != ':') {
      return Fail(fmt::format("invalid port {} after host", text::Quote(after)));
    }
  }
  if (!hp.port.empty()) {
    if (auto r = CheckPort(hp.port); !r) return std::unexpected(r.error());
  }
  // A bare IPv6 address such as "::1" goes to DecodeHostName, which lets raw colons through.
  auto host = hostport.starts_with("[") ? DecodeLiteral(hp.host) : DecodeHostName(hp.host);
  if (!host) return std::unexpected(host.error());
  return *host + std::string(hp.port);
}

// The userinfo is split at its first ":", so "u:@h" gives an empty password, not a missing one.
// Both parts are unescaped.
Result<void> ParseAuthority(std::string_view authority, URL& u) {
  auto [userinfo, host_part] = SplitAuthority(authority);
  if (userinfo) {
    std::string_view info = *userinfo;
    if (!ValidUserInfo(info)) return Fail("invalid userinfo");
    UserInfo ui;
    auto colon = info.find(':');
    auto name = Unescape(info.substr(0, colon));
    if (!name) return std::unexpected(name.error());
    ui.username = *name;
    if (colon != std::string_view::npos) {
      auto pass = Unescape(info.substr(colon + 1));
      if (!pass) return std::unexpected(pass.error());
      ui.password = *pass;
    }
    u.user = ui;
  }
  auto host = ParseHost(host_part);
  if (!host) return std::unexpected(host.error());
  u.host = *host;
  return {};
}

void AppendEscaped(std::string& out, unsigned char c) {
  out += fmt::format("%{:02X}", c);
}

// Keeps what stands for itself in user information; ":", "@", "/", "?", "#", "%" and the rest are
// escaped so that reading the text again gives the same parts.
std::string EscapeUserInfo(std::string_view s) {
  std::string out;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    bool keep = (IsAlpha(ch) || IsDigit(ch)) ||
                std::string_view("-._~!$&'()*+,;=").find(ch) != std::string_view::npos;
    if (keep && c < 0x80) {
      out += ch;
    } else {
      AppendEscaped(out, c);
    }
  }
  return out;
}

// A decoded host with its port: what a host may hold stays, the brackets and colons of an IPv6
// literal and its port too; anything else (the "%" of a zone) is escaped.
std::string EscapeHost(std::string_view s) {
  std::string out;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    // The zone's "%" falls outside the kept set and becomes "%25", which undoes DecodeLiteral:
    // "[fe80::1%eth0]:80" is written "[fe80::1%25eth0]:80".
    if (IsHostByte(c) || ch == ':' || ch == '[' || ch == ']') {
      out += ch;
    } else {
      AppendEscaped(out, c);
    }
  }
  return out;
}

}  // namespace

// Any byte may result from decoding here, unlike in host names. The error quotes at most three
// characters, fewer near the end.
Result<std::string> Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) {
      std::string_view bad = s.substr(i, std::min<std::size_t>(3, s.size() - i));
      return Fail(fmt::format("invalid URL escape {}", text::Quote(bad)));
    }
    out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
    i += 2;
  }
  return out;
}

Result<URL> Parse(std::string_view raw) {
  // Control bytes are checked before emptiness, so every control byte is rejected wherever it
  // stands.
  for (char c : raw) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return Fail("invalid control character in URL");
  }
  if (raw.empty()) return Fail("empty URL");
  URL u;
  std::string_view rest = raw;
  // The fragment is cut first, so a "?" or ":" inside it never reaches the scheme or query steps.
  // raw_fragment keeps the written form and fragment the decoded one.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    u.raw_fragment = std::string(rest.substr(hash + 1));
    auto frag = Unescape(u.raw_fragment);
    if (!frag) return std::unexpected(frag.error());
    u.fragment = *frag;
    rest = rest.substr(0, hash);
  }
  auto split = SplitScheme(rest);
  if (!split) return std::unexpected(split.error());
  u.scheme = split->first;
  rest = split->second;
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    u.raw_query = std::string(rest.substr(q + 1));
    u.force_query = u.raw_query.empty();
    rest = rest.substr(0, q);
  }
  // With a scheme and no leading "/", the rest is opaque and Parse returns with no host or path.
  // Without a scheme, a ":" before any "/" is rejected.
  if (!rest.starts_with("/")) {
    if (!u.scheme.empty()) {
      u.opaque = std::string(rest);  // "mailto:x" or "host:8080"
      return u;
    }
    auto colon = rest.find(':');
    auto slash = rest.find('/');
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
      return Fail("first path segment in URL cannot contain colon");
    }
  }
  // This reduces to "starts with // but not ///". The authority runs to the first "/", because the
  // query and fragment are already gone. "///x" gets an authority with an empty host and the path
  // "/x".
  if ((!u.scheme.empty() || rest.starts_with("//")) && rest.starts_with("//") && !rest.starts_with("///")) {
    std::string_view authority = rest.substr(2);
    auto slash = authority.find('/');
    std::string_view after;
    if (slash != std::string_view::npos) {
      after = authority.substr(slash);
      authority = authority.substr(0, slash);
    }
    u.has_authority = true;
    if (auto r = ParseAuthority(authority, u); !r) return std::unexpected(r.error());
    rest = after;
  } else if (rest.starts_with("///")) {
    u.has_authority = true;
    rest = rest.substr(2);
  }
  u.raw_path = std::string(rest);
  auto path = Unescape(rest);
  if (!path) return std::unexpected(path.error());
  u.path = *path;
  return u;
}

// "[::1]:80" gives "::1"; Port gives "80", without the colon.
std::string URL::Hostname() const {
  std::string_view h = SplitHostPort(host).host;
  if (h.starts_with("[") && h.ends_with("]")) h = h.substr(1, h.size() - 2);
  return std::string(h);
}

std::string URL::Port() const {
  std::string_view port = SplitHostPort(host).port;
  return std::string(port.empty() ? port : port.substr(1));
}

// The opaque part, raw_path, raw_query and raw_fragment are written as stored. "//" is written
// whenever there is an authority, a host or a user.
std::string URL::String() const {
  std::string out;
  if (!scheme.empty()) out += scheme + ":";
  if (!opaque.empty()) {
    out += opaque;
  } else {
    if (has_authority || !host.empty() || user) {
      out += "//";
      if (user) {
        out += EscapeUserInfo(user->username);
        if (user->password) out += ":" + EscapeUserInfo(*user->password);
        out += "@";
      }
      out += EscapeHost(host);
    }
    out += raw_path;
  }
  if (force_query || !raw_query.empty()) out += "?" + raw_query;
  if (!raw_fragment.empty()) out += "#" + raw_fragment;
  return out;
}

}  // namespace lv::url
