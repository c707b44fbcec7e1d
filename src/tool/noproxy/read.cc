/*
 * Reads the two inputs strictly before any reading of NO_PROXY is asked. ReadList drops one
 * trailing line end and a leading "no_proxy=" in any letter case, then refuses any new line,
 * non-ASCII byte or control character other than tab. ReadAddress trims, refuses non-ASCII, space
 * and control bytes, takes an http or https scheme or assumes https, cuts from the first /, ? or
 * #, and refuses a user name. ReadHostPort then judges the host with ReadIPv6 or ReadName and the
 * port with ReadPort. Each refusal is a toolkit::Refuse error starting "the list" or "the
 * address", and notes travel in the result.
 */
#include <fmt/format.h>

#include "base/text.h"
#include "core/netaddr/netaddr.h"
#include "core/url/authority.h"
#include "tool/noproxy/internal.h"
#include "tool/toolkit/outcome.h"

namespace lv::noproxy {
namespace {

constexpr std::string_view kExample = "https://example.org";

// clang-format off
constexpr std::string_view kOutsideASCII = "has a character outside ASCII at character {}. Each program turns an international name into ASCII its own way, so write the name as a program sends it, the xn-- form";
// Added at most once, when more than a lone "/" follows the host and port.
constexpr std::string_view kSetAside = "Only the scheme, host and port of the address are read - NO_PROXY is decided by them alone - so what came after them was set aside.";
constexpr std::string_view kEndsInNumber = "has a host that ends in a number but is not an IPv4 address written as four numbers from 0 to 255. Node.js reads 10.1 as 10.0.0.1 and Go and Python read it as a name, so write the address as four numbers, 10.0.0.1";
// clang-format on

Error RefuseList(std::string phrase) {
  return toolkit::Refuse("the list " + phrase);
}
Error RefuseAddress(std::string phrase) {
  return toolkit::Refuse("the address " + phrase);
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}
bool HexDigit(char c) {
  return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// True for an empty string, so callers that need at least one character must check that first.
bool AllOf(std::string_view s, bool (*pred)(char)) {
  for (char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}
bool NameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || Digit(c) || c == '.' || c == '-' || c == '_';
}

// The last label of a host name, one trailing empty label after a final dot ignored.
std::string_view LastLabel(std::string_view host) {
  // Example: "h.example." gives "example"; a host with no dot is its own last label.
  if (host.ends_with('.')) host.remove_suffix(1);
  auto dot = host.rfind('.');
  return dot == std::string_view::npos ? host : host.substr(dot + 1);
}

bool EndsInNumber(std::string_view host) {
  auto label = LastLabel(host);
  // A last label made only of decimal digits, like the 1 of 10.1, or 0x followed by hex digits,
  // like 0x1f, counts as a number. Because AllOf accepts an empty string, a bare "0x" counts too.
  if (!label.empty() && AllOf(label, Digit)) return true;
  return label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X') &&
         AllOf(label.substr(2), HexDigit);
}

Result<void> ReadIPv6(std::string_view inside) {
  auto percent = inside.find('%');
  auto ip = netaddr::ParseIP(inside.substr(0, percent));
  if (!ip || ip->v4) return Fail(RefuseAddress("has brackets around something that is not an IPv6 address"));
  if (percent != std::string_view::npos) {
    return Fail(RefuseAddress(
        "names an IPv6 zone after %. The programs do not agree on keeping it, so give the address without it"));
  }
  if (netaddr::IsMapped(*ip)) {
    netaddr::IP v4 = *ip;
    v4.v4 = true;
    return Fail(RefuseAddress(fmt::format(
        "is an IPv4 address written as IPv6, which the programs write back in different ways - give the IPv4 address itself, {}",
        netaddr::String(v4))));
  }
  auto canonical = netaddr::String(*ip);
  // The text as written must already be the canonical form, letter case aside. [FE80::1] passes,
  // while [0:0:0:0:0:0:0:1] is refused and told to use [::1].
  if (!text::EqualFoldASCII(inside, canonical)) {
    return Fail(RefuseAddress(fmt::format(
        "has its IPv6 address in a long form. The programs shorten it before comparing it, and not all of them - write it as [{}]",
        canonical)));
  }
  return {};
}

Result<void> ReadName(std::string_view host) {
  if (host.empty()) return Fail(RefuseAddress(fmt::format("names no host - give one such as {}", kExample)));
  if (!AllOf(host, NameByte)) {
    return Fail(RefuseAddress(
        "has a character no host name has in its host - a host name is letters, digits, dots, hyphens and underscores"));
  }
  if (EndsInNumber(host)) {
    auto ip = netaddr::ParseIP(host);
    if (!ip || !ip->v4) return Fail(RefuseAddress(std::string(kEndsInNumber)));
  }
  return {};
}

Result<std::optional<int>> ReadPort(std::string_view port) {
  // No port written is not an error; the result is an empty optional.
  if (port.empty()) return std::optional<int>{};
  if (!AllOf(port, Digit)) return Fail(RefuseAddress("has a port that is not a number"));
  // A lone "0" skips this check and is refused by the range check instead.
  if (port.size() > 1 && port[0] == '0') {
    return Fail(RefuseAddress(
        "writes its port with a leading zero, which some programs drop and others keep - write it without"));
  }
  // More than five digits is out of range whatever the value, so it becomes 0 without calling
  // stoi, which cannot overflow on 99999999999999999999. 65536 has five digits, is parsed, and
  // then fails the range check.
  int n = port.size() > 5 ? 0 : std::stoi(std::string(port));
  if (n < 1 || n > 65535) return Fail(RefuseAddress("asks for a port outside 1 to 65535"));
  return std::optional<int>(n);
}

// Splits host and port and judges both; rest is what follows the scheme, cut before any path. An
// IPv6 literal ends at its first "]", so that whatever follows it is judged as a port.
Result<void> ReadHostPort(std::string_view rest, Address& a) {
  // The split leaves the port with its leading colon: [::1]:8080 gives [::1] and ":8080".
  const url::HostPort hp = url::SplitHostPortAtFirstBracket(rest);
  if (hp.host.starts_with('[')) {
    if (!hp.host.ends_with(']')) {
      return Fail(RefuseAddress("opens an IPv6 address with [ and does not close it with ]"));
    }
    // After ] only a colon and at least one more character may follow. "[::1]:" and "[::1]x" are
    // refused here, while "[::1]:8]" passes and ReadPort then refuses "8]".
    if (!hp.port.empty() && (hp.port.size() < 2 || hp.port[0] != ':')) {
      return Fail(RefuseAddress("has something other than a port after the ] of its IPv6 address"));
    }
    auto inside = hp.host.substr(1, hp.host.size() - 2);
    if (auto v = ReadIPv6(inside); !v) return Fail(v.error());
    a.host = std::string(inside);
  } else {
    if (url::BareIPv6(hp)) {
      return Fail(RefuseAddress(
          "has more than one colon. An IPv6 address is written in brackets, with its port after them"));
    }
    // "h:" leaves the port as a lone colon, which is refused before the host is judged.
    if (hp.port == ":") return Fail(RefuseAddress("ends its host with a colon and no port after it"));
    a.host = std::string(hp.host);
    if (auto v = ReadName(a.host); !v) return Fail(v.error());
  }
  a.port = hp.port.empty() ? "" : std::string(hp.port.substr(1));
  auto port = ReadPort(a.port);
  if (!port) return Fail(port.error());
  a.port_number = *port;
  return {};
}

}  // namespace

Result<List> ReadList(std::string_view raw) {
  List l;
  // Only one "\n", and a "\r" just before it, is stripped; any further line end stays and is
  // refused below.
  if (raw.ends_with('\n')) {
    raw.remove_suffix(1);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
  }
  // A size above 8 guarantees nine characters to compare. The note quotes the prefix as written,
  // so NO_PROXY= keeps its case.
  if (raw.size() > 8 && text::EqualFoldASCII(raw.substr(0, 9), "no_proxy=")) {
    l.notes.push_back(fmt::format("Took off {} in front of the list.", text::Quote(raw.substr(0, 9))));
    raw.remove_prefix(9);
  }
  // Positions are 1-based and counted after the prefix is taken off.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    auto c = static_cast<unsigned char>(raw[i]);
    if (c == '\n' || c == '\r') {
      return Fail(RefuseList(fmt::format(
          "breaks onto a new line at character {} - NO_PROXY is one line, its entries separated by commas",
          i + 1)));
    }
    // kOutsideASCII goes through fmt::runtime because it is not a literal format string, so its
    // placeholder is checked when it is formatted.
    if (c >= 0x80) return Fail(RefuseList(fmt::format(fmt::runtime(kOutsideASCII), i + 1)));
    if (c != '\t' && (c < 0x20 || c == 0x7f)) {
      return Fail(RefuseList(fmt::format("has a control character at character {}", i + 1)));
    }
  }
  l.text = std::string(raw);
  return l;
}

Result<Address> ReadAddress(std::string_view raw) {
  Address a;
  // Trimming comes first, so " \t " is refused as empty, and positions below count within the
  // trimmed text.
  std::string_view s = text::TrimSpace(raw);
  if (s.empty())
    return Fail(RefuseAddress(fmt::format("is empty - give a URL such as {}, or a host name", kExample)));
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) return Fail(RefuseAddress(fmt::format(fmt::runtime(kOutsideASCII), i + 1)));
    if (c <= 0x20 || c == 0x7f) {
      return Fail(RefuseAddress(fmt::format("has a space or a control character at character {}", i + 1)));
    }
  }
  if (auto sep = s.find("://"); sep != std::string_view::npos) {
    a.scheme = text::ToLowerASCII(s.substr(0, sep));
    if (a.scheme != "http" && a.scheme != "https") {
      return Fail(
          RefuseAddress("has a scheme other than http:// and https://, and NO_PROXY is read for those two"));
    }
    s.remove_prefix(sep + 3);
  } else {
    a.scheme = "https";
    a.notes.push_back("The address names no scheme, so it is read as an https:// address.");
  }
  // Only the authority is kept, and a lone trailing "/" is cut without a note.
  if (auto cut = s.find_first_of("/?#"); cut != std::string_view::npos) {
    if (s.substr(cut) != "/") a.notes.push_back(std::string(kSetAside));
    s = s.substr(0, cut);
  }
  if (url::SplitAuthority(s).userinfo) {
    return Fail(RefuseAddress(
        "has a user name before @. NO_PROXY is decided by the host, so give the address without it"));
  }
  if (auto hp = ReadHostPort(s, a); !hp) return Fail(hp.error());
  return a;
}

}  // namespace lv::noproxy
