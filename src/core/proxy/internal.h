// What the readings of exception lists share: splitting, case, wildcards, address forms, and the
// two ways a target is prepared before it is compared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/netaddr/netaddr.h"
#include "core/proxy/decide.h"

namespace lv::proxy::internal {

std::string Lower(std::string_view s);
std::string_view Trim(std::string_view s);
bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);
bool AllDigits(std::string_view s);  // non-empty run of ASCII digits
// Split at every separator, trim each piece, drop the empty ones.
std::vector<std::string_view> TrimmedSplit(std::string_view list, std::string_view separators);
// Split at every separator, keeping empty pieces.
std::vector<std::string_view> Split(std::string_view list, char separator);
// "*" matches any run (including none); every other character matches itself; whole host.
bool StarMatch(std::string_view pattern, std::string_view host);
// The numbers-and-dots forms of the classic address parser ("127.1", "0x7f.1", "10").
std::optional<std::uint32_t> LenientIPv4(std::string_view s);
std::string_view StripBrackets(std::string_view s);
// One trailing "." off a text longer than one character.
std::string_view DropTrailingDot(std::string_view s);
// An IPv6 literal text of the form "::ffff:a.b.c.d" read as IPv4, other addresses as they are.
netaddr::IP Unmap(netaddr::IP ip);
// Whether the first bits of a and b agree (both of one family).
bool PrefixMatch(const netaddr::IP& a, const netaddr::IP& b, int bits);
std::uint32_t V4Value(const netaddr::IP& ip);

Target CaseFolded(const Target& t);
Target Normalised(const Target& t);
// The default port for a scheme when the URL wrote a non-zero one, else 443 for https, 80 otherwise.
std::string PortOrDefault(const Target& t);

// One reading: the list and the target as given to Decide.
using Reading = Decision (*)(std::string_view list, const Target& target);

Decision Direct(std::string_view entry, std::string_view basis = kBasisEntry);

Decision Curl(std::string_view list, const Target& t);
Decision DotNet(std::string_view list, const Target& t);
Decision DotNet11(std::string_view list, const Target& t);
Decision Go(std::string_view list, const Target& t);
Decision Python(std::string_view list, const Target& t);
// Python's reading over an already built host text (the fallback of requests).
Decision PythonHostText(std::string_view list, std::string_view host_text);
Decision Requests(std::string_view list, const Target& t);
Decision Requests234(std::string_view list, const Target& t);
Decision NodeHttp(std::string_view list, const Target& t);
Decision NodeHttp2416(std::string_view list, const Target& t);
Decision NodeFetch(std::string_view list, const Target& t);
Decision NodeFetch24141(std::string_view list, const Target& t);
Decision NodeFetch268(std::string_view list, const Target& t);
Decision NodeFetch2682(std::string_view list, const Target& t);
Decision NodeFetch2611(std::string_view list, const Target& t);
Decision WinINet(std::string_view list, const Target& t);
Decision WinHTTP(std::string_view list, const Target& t);
Decision NonProxyHosts(std::string_view list, const Target& t);
Decision ExceptionsList(std::string_view list, const Target& t);

}  // namespace lv::proxy::internal
