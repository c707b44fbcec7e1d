/*
 * Provides the text and address building blocks that each exception-list reading combines in its
 * own way. Text is handled as ASCII only, so callers fold case before comparing. Addresses are
 * 16-byte netaddr::IP values with IPv4 held in the last four bytes. Unmap lets an IPv4-mapped IPv6
 * value compare equal to plain IPv4. Targets are prepared by CaseFolded or by Normalised, which
 * also drops one trailing dot.
 */
#include <algorithm>

#include "base/text.h"
#include "core/proxy/internal.h"

namespace lv::proxy::internal {
namespace {

// Reads C-style prefixes: "0x1f" is 31 and "017" is 15, while "0" alone is decimal zero. Bare "0x"
// and digits too large for the base, such as '8' in octal, are rejected. Stopping once the value
// exceeds 0xffffffff keeps the 64-bit running value from overflowing.
std::optional<std::uint64_t> Number(std::string_view part) {
  int base = 10;
  if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
    if (part.empty()) return std::nullopt;
  } else if (part.size() > 1 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  if (part.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : part) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > 0xffffffffULL) return std::nullopt;
  }
  return value;
}

}  // namespace

std::string Lower(std::string_view s) {
  return text::ToLowerASCII(s);
}

std::string_view Trim(std::string_view s) {
  return text::TrimSpace(s);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.starts_with(prefix);
}
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.ends_with(suffix);
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keeps empty pieces: "a,,b" gives "a", "" and "b"; an empty list gives one empty piece; a
// trailing separator gives a trailing empty piece.
std::vector<std::string_view> Split(std::string_view list, char separator) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    auto at = list.find(separator, start);
    out.push_back(list.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

// The condition start <= size lets the piece after the last separator be taken, and start = end +
// 1 ends the loop after it.
std::vector<std::string_view> TrimmedSplit(std::string_view list, std::string_view separators) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    auto at = list.find_first_of(separators, start);
    auto end = at == std::string_view::npos ? list.size() : at;
    auto piece = Trim(list.substr(start, end - start));
    if (!piece.empty()) out.push_back(piece);
    start = end + 1;
  }
  return out;
}

// On a mismatch it returns to the last star and lets that star absorb one more character. For
// example, "*.ex.com" against "a.b.ex.com" retries until the star covers "a.b". An empty host
// matches only a pattern made of stars.
bool StarMatch(std::string_view pattern, std::string_view host) {
  std::size_t p = 0, h = 0, star = std::string_view::npos, resume = 0;
  while (h < host.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = h;
    } else if (p < pattern.size() && pattern[p] == host[h]) {
      ++p;
      ++h;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      h = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<std::uint32_t> LenientIPv4(std::string_view s) {
  auto parts = Split(s, '.');
  if (parts.empty() || parts.size() > 4) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto n = Number(parts[i]);
    if (!n) return std::nullopt;
    bool last = i + 1 == parts.size();
    if (!last) {
      if (*n > 255) return std::nullopt;
      value |= *n << (8 * (3 - i));
    } else {
      std::uint64_t limit = 1ULL << (8 * (4 - i));
      if (*n >= limit) return std::nullopt;
      value |= *n;
    }
  }
  return static_cast<std::uint32_t>(value);
}

std::string_view StripBrackets(std::string_view s) {
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') return s.substr(1, s.size() - 2);
  return s;
}

std::string_view DropTrailingDot(std::string_view s) {
  if (s.size() > 1 && s.back() == '.') s.remove_suffix(1);
  return s;
}

// The address is unmapped only when its first ten bytes are zero and the next two are 0xff. The
// bytes stay where they are, so V4Value still reads the last four.
netaddr::IP Unmap(netaddr::IP ip) {
  if (ip.v4) return ip;
  for (int i = 0; i < 10; ++i) {
    if (ip.bytes[static_cast<std::size_t>(i)] != 0) return ip;
  }
  if (ip.bytes[10] == 0xff && ip.bytes[11] == 0xff) ip.v4 = true;
  return ip;
}

// For IPv4 the comparison starts at bit 96, the first bit of byte 12. The family is taken from a
// only, and callers keep the bit count within that family's width.
bool PrefixMatch(const netaddr::IP& a, const netaddr::IP& b, int bits) {
  int offset = a.v4 ? 96 : 0;
  for (int i = 0; i < bits; ++i) {
    int bit = offset + i;
    auto mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
    auto idx = static_cast<std::size_t>(bit / 8);
    if ((a.bytes[idx] & mask) != (b.bytes[idx] & mask)) return false;
  }
  return true;
}

std::uint32_t V4Value(const netaddr::IP& ip) {
  return (std::uint32_t{ip.bytes[12]} << 24) | (std::uint32_t{ip.bytes[13]} << 16) |
         (std::uint32_t{ip.bytes[14]} << 8) | std::uint32_t{ip.bytes[15]};
}

Target CaseFolded(const Target& t) {
  return Target{Lower(t.scheme), Lower(StripBrackets(t.host)), t.port};
}

// "[Example.COM.]" becomes "example.com": CaseFolded lowercases and removes the brackets, then one
// dot is dropped.
Target Normalised(const Target& t) {
  Target out = CaseFolded(t);
  out.host = std::string(DropTrailingDot(out.host));
  return out;
}

// Leading zeros are stripped, so "0080" becomes "80". An empty port, an all-zero port or a
// non-digit port falls back to 443 for https and 80 for any other scheme.
std::string PortOrDefault(const Target& t) {
  auto port = t.port;
  auto first = port.find_first_not_of('0');
  if (AllDigits(port) && first != std::string::npos) return port.substr(first);
  return t.scheme == "https" ? "443" : "80";
}

// Marks the target as direct and records the entry that matched and the basis for the decision.
Decision Direct(std::string_view entry, std::string_view basis) {
  return Decision{true, std::string(entry), std::string(basis)};
}

}  // namespace lv::proxy::internal
