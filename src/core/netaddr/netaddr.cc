#include "core/netaddr/netaddr.h"

#include <vector>

#include <fmt/format.h>

namespace lv::netaddr {
namespace {

std::optional<std::array<std::uint8_t, 4>> ParseV4(std::string_view s) {
  std::array<std::uint8_t, 4> out{};
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (s.empty() || s[0] != '.') return std::nullopt;
      s.remove_prefix(1);
    }
    std::size_t n = 0;
    int value = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9' && n < 3) value = value * 10 + (s[n++] - '0');
    if (n == 0 || value > 255 || (n > 1 && s[0] == '0')) return std::nullopt;
    out[static_cast<std::size_t>(part)] = static_cast<std::uint8_t>(value);
    s.remove_prefix(n);
  }
  if (!s.empty()) return std::nullopt;
  return out;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::array<std::uint8_t, 16>> ParseV6(std::string_view s) {
  std::array<std::uint8_t, 16> out{};
  int ellipsis = -1;
  std::size_t i = 0;  // bytes written
  if (s.starts_with("::")) {
    ellipsis = 0;
    s.remove_prefix(2);
    if (s.empty()) return out;
  }
  while (!s.empty()) {
    std::size_t n = 0;
    int value = 0;
    while (n < s.size() && n < 4 && Hex(s[n]) >= 0) value = value * 16 + Hex(s[n++]);
    if (n == 0) return std::nullopt;
    if (n < s.size() && s[n] == '.') {  // an embedded dotted quad ends the text
      if (ellipsis < 0 && i != 12) return std::nullopt;
      if (i + 4 > 16) return std::nullopt;
      auto v4 = ParseV4(s);
      if (!v4) return std::nullopt;
      for (auto b : *v4) out[i++] = b;
      s = {};
      break;
    }
    if (i + 2 > 16) return std::nullopt;
    out[i++] = static_cast<std::uint8_t>(value >> 8);
    out[i++] = static_cast<std::uint8_t>(value & 0xff);
    s.remove_prefix(n);
    if (s.empty()) break;
    if (s[0] != ':' || s.size() == 1) return std::nullopt;
    s.remove_prefix(1);
    if (s[0] == ':') {
      if (ellipsis >= 0) return std::nullopt;
      ellipsis = static_cast<int>(i);
      s.remove_prefix(1);
      if (s.empty()) break;
    }
  }
  if (i < 16) {
    if (ellipsis < 0) return std::nullopt;
    std::size_t move = i - static_cast<std::size_t>(ellipsis);
    for (std::size_t k = 0; k < move; ++k) out[15 - k] = out[i - 1 - k];
    for (std::size_t k = static_cast<std::size_t>(ellipsis); k < 16 - move; ++k) out[k] = 0;
  } else if (ellipsis >= 0) {
    return std::nullopt;  // "::" must stand for at least one group
  }
  return out;
}

// One part of an inet_aton text as strtoul with base 0 reads it: digits only (no sign, no
// space), "0x" then hex, "0" then octal, decimal otherwise. The number ends at the first character
// that does not belong to it; nothing when it overflows 32 bits.
std::optional<std::uint64_t> AtonPart(std::string_view& s) {
  if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
  int base = 10;
  std::size_t i = 0;
  if (s[0] == '0') {
    base = 8;
    i = 1;
    if (s.size() > 2 && (s[1] == 'x' || s[1] == 'X') && Hex(s[2]) >= 0) {
      base = 16;
      i = 2;
    }
  }
  std::uint64_t value = 0;
  for (; i < s.size(); ++i) {
    const int d = Hex(s[i]);
    if (d < 0 || d >= base) break;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    if (value > 0xffffffffu) return std::nullopt;
  }
  s.remove_prefix(i);
  return value;
}

}  // namespace

std::optional<IP> ParseInetAton(std::string_view s) {
  std::array<std::uint64_t, 4> parts{};
  std::size_t n = 0;
  for (;;) {
    auto part = AtonPart(s);
    if (!part) return std::nullopt;
    parts[n++] = *part;
    if (s.empty()) break;
    if (s[0] != '.' || n == 4 || *part > 0xff) return std::nullopt;
    s.remove_prefix(1);
  }
  // The last part fills what the others left: 32 bits alone, 24 after one, 16 after two, 8 after three.
  const std::uint64_t most = 0xffffffffu >> (8 * (n - 1));
  if (parts[n - 1] > most) return std::nullopt;
  std::uint32_t word = static_cast<std::uint32_t>(parts[n - 1]);
  for (std::size_t k = 0; k + 1 < n; ++k) word |= static_cast<std::uint32_t>(parts[k]) << (24 - 8 * k);
  IP ip;
  ip.v4 = true;
  ip.bytes[10] = ip.bytes[11] = 0xff;
  for (std::size_t k = 0; k < 4; ++k) ip.bytes[12 + k] = static_cast<std::uint8_t>(word >> (24 - 8 * k));
  return ip;
}

std::optional<IP> ParseIP(std::string_view s) {
  if (auto v4 = ParseV4(s)) {
    IP ip;
    ip.v4 = true;
    ip.bytes[10] = ip.bytes[11] = 0xff;
    for (int k = 0; k < 4; ++k)
      ip.bytes[static_cast<std::size_t>(12 + k)] = (*v4)[static_cast<std::size_t>(k)];
    return ip;
  }
  if (s.find(':') == std::string_view::npos) return std::nullopt;
  if (auto v6 = ParseV6(s)) return IP{*v6, false};
  return std::nullopt;
}

std::string String(const IP& ip) {
  const auto& b = ip.bytes;
  if (ip.v4) return fmt::format("{}.{}.{}.{}", b[12], b[13], b[14], b[15]);
  // RFC 5952 section 5: an IPv4-mapped address ends in its dotted quad.
  if (IsMapped(ip)) return fmt::format("::ffff:{}.{}.{}.{}", b[12], b[13], b[14], b[15]);
  int groups[8];
  for (int g = 0; g < 8; ++g)
    groups[g] = b[static_cast<std::size_t>(2 * g)] << 8 | b[static_cast<std::size_t>(2 * g + 1)];
  int best_start = -1, best_len = 1;
  for (int g = 0; g < 8;) {
    if (groups[g] != 0) {
      ++g;
      continue;
    }
    int start = g;
    while (g < 8 && groups[g] == 0) ++g;
    if (g - start > best_len) best_start = start, best_len = g - start;
  }
  std::string out;
  for (int g = 0; g < 8; ++g) {
    if (g == best_start) {
      out += "::";
      g += best_len - 1;
      continue;
    }
    if (!out.empty() && !out.ends_with(":")) out += ':';
    out += fmt::format("{:x}", groups[g]);
  }
  return out;
}

bool IsLiteral(std::string_view s) {
  return ParseIP(s).has_value();
}

bool IsMapped(const IP& ip) {
  for (std::size_t k = 0; k < 10; ++k) {
    if (ip.bytes[k] != 0) return false;
  }
  return ip.bytes[10] == 0xff && ip.bytes[11] == 0xff;
}

bool IsUnspecified(const IP& ip) {
  const std::size_t from = ip.v4 || IsMapped(ip) ? 12 : 0;
  for (std::size_t k = from; k < 16; ++k) {
    if (ip.bytes[k] != 0) return false;
  }
  return true;
}

bool IsUnspecified(std::string_view s) {
  auto ip = ParseIP(s);
  return ip && IsUnspecified(*ip);
}

std::string JoinHostPort(std::string_view host, std::string_view port) {
  if (host.find(':') != std::string_view::npos) return fmt::format("[{}]:{}", host, port);
  return fmt::format("{}:{}", host, port);
}

}  // namespace lv::netaddr
