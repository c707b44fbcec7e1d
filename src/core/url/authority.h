// The one reading of an authority ("user:pass@host:port") that both the target reader and the
// masking of credentials and names use, so that the two always agree on which part is the host.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace lv::url {

struct AuthorityParts {
  std::optional<std::string_view> userinfo;  // before the last "@", when there is one
  std::string_view hostport;                 // after it
};

// Splits at the last "@": a password may hold a raw "@", a host never does.
AuthorityParts SplitAuthority(std::string_view authority);

// Where the authority of a proxy address or other lone value that starts at start ends: at the first
// "/", "?" or "#" after its last "@", or after start when it holds none. A password may hold those
// characters unencoded, and Python's proxy reader keeps them in it, so cutting before the "@"
// would show part of the password as the host.
std::size_t AuthorityEnd(std::string_view value, std::size_t start);

struct HostPort {
  std::string_view host;  // with the brackets of an IPv6 literal
  std::string_view port;  // with its ":", or empty; not checked to be digits
};

// "[::1]:8080" -> {"[::1]", ":8080"} (the literal runs to its last "]"); "example.org:443" ->
// {"example.org", ":443"}; a host with more than one ":" outside brackets, such as "::1", is an
// IPv6 address written without them and has no port.
HostPort SplitHostPort(std::string_view hostport);

// For a reader that judges for itself what follows an IPv6 literal: the literal ends at its first
// "]" (none can stand inside one), and port is all that follows it, ":" or not: "[::1]x" ->
// {"[::1]", "x"}; a literal never closed is all host. Without a "[" in front, as SplitHostPort.
HostPort SplitHostPortAtFirstBracket(std::string_view hostport);

// A host written without brackets that holds a ":" after the split: a bare IPv6 address.
bool BareIPv6(HostPort hp);

// Whether c may stand at position first (or later) of a scheme: a letter, then letters, digits,
// "+", "-" and ".".
bool IsSchemeChar(char c, bool first);

// Whether c may stand in a host name, raw or percent-escaped: letters, digits, "-", ".", "_", "~"
// and the bytes of a UTF-8 sequence. Everything else would change what the name means or where
// the host ends.
bool IsHostByte(unsigned char c);

}  // namespace lv::url
