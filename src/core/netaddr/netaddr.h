// IP address literals: reading, writing, and host:port joining as the dialling ports form addresses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lv::netaddr {

struct IP {
  std::array<std::uint8_t, 16> bytes{};  // an IPv4 address sits in the last four, after ::ffff:
  bool v4 = false;

  bool operator==(const IP&) const = default;
};

// A dotted quad of four decimal numbers 0-255 without leading zeros, or RFC 4291 IPv6 text
// (with an embedded dotted quad allowed at its end). No zone, no brackets.
std::optional<IP> ParseIP(std::string_view s);
// An IPv4 address as the classic inet_aton reads it, the whole text: one to four parts separated by
// dots, each decimal, octal (leading 0) or hexadecimal (leading 0x), the last filling the bytes left
// ("127.1" is 127.0.0.1, "127.054.0.1" is 127.44.0.1). glibc's resolver reads nameserver lines so.
std::optional<IP> ParseInetAton(std::string_view s);
// Dotted quad, or lower-case IPv6 with the longest run of two or more zero groups compressed (RFC
// 5952), an IPv4-mapped address as ::ffff: and its dotted quad.
std::string String(const IP& ip);
bool IsLiteral(std::string_view s);
// 0.0.0.0, ::, or ::ffff:0.0.0.0: the address that means "nowhere" (DNS filters answer it for names they
// block).
bool IsUnspecified(const IP& ip);
bool IsUnspecified(std::string_view s);
// ::ffff:a.b.c.d, an IPv4 address written as IPv6.
bool IsMapped(const IP& ip);
// "host:port", with the host in square brackets when it holds a ":".
std::string JoinHostPort(std::string_view host, std::string_view port);

}  // namespace lv::netaddr
