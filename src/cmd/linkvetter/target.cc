/*
 * Reads the text of a target into its typed and wire URL forms, and refuses with one usage
 * sentence anything it cannot diagnose. ReadTarget escapes a bare zone "%", parses the URL, checks
 * the scheme, the host, the IPv6 brackets and the port range, and lower-cases the host up to its
 * zone. It then converts names through IDNA and checks that each name encodes as a DNS name. The
 * other helpers answer questions about a wire URL. ZoneRefusal is a separate step that needs a
 * lookup of this machine's interfaces.
 */
#include "cmd/linkvetter/target.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "adapter/dial/zone.h"
#include "base/text.h"
#include "core/dnsmsg/dnsmsg.h"
#include "core/idna/idna.h"
#include "core/netaddr/netaddr.h"
#include "core/tcp/literal.h"
#include "core/url/authority.h"

namespace lv::cmd {
namespace {

std::unexpected<Fault> Usage(std::string message) {
  return std::unexpected(Fault{exitcode::kUsage, std::move(message)});
}

std::optional<int> WholeNumber(std::string_view s) {
  // At most nine digits, so the value stays below 1000000000 and fits an int; a longer port is
  // refused rather than parsed.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Any character that is not a digit fails, so "80x" is refused instead of being read as 80.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// An IPv6 address stands in brackets, alone or with its zone: without them no reader can tell where the
// address ends and a port begins, and with a name inside them there is no address to dial.
std::optional<std::string> LiteralRefusal(const std::string& quoted, const url::URL& typed) {
  const std::string host = typed.Hostname();
  // clang-format off
  if (url::BareIPv6(url::SplitHostPort(typed.host))) {
    auto example = netaddr::IsLiteral(host) ? text::Quote(typed.scheme + "://[" + host + "]/") : std::string(kExampleURL);
    return fmt::format("{} holds more than one \":\" in its host, which only an IPv6 address in square brackets may do. Write the address in brackets with any port after them, for example {}", quoted, example);
  }
  if (typed.host.starts_with("[") && !tcp::ParseLiteral(host)) {
    return fmt::format("{} puts {} in square brackets, which hold only an IPv6 address. Give one like https://[2001:db8::1]/", quoted, text::Quote(host));
  }
  // clang-format on
  return std::nullopt;
}

// curl reads a "%" in brackets that is not "%25" as the start of a zone all the same; so does this
// program, by writing it the standard way before the URL is read.
std::string ZoneEscaped(std::string_view raw) {
  const auto authority = raw.find("//");
  if (authority == std::string_view::npos) return std::string(raw);
  const auto end = raw.find_first_of("/?#", authority + 2);
  const auto open = raw.find('[', authority + 2), close = raw.find(']', authority + 2);
  // Without a complete bracket pair inside the authority the text stays as it is; a missing
  // bracket's npos is never below end.
  if (open >= end || close >= end || close < open) return std::string(raw);
  const auto percent = raw.find('%', open);
  // Left as it is: a "%" beyond the brackets or none at all (npos lies past close), an empty zone
  // where "%" meets "]", or a zone already written "%25".
  if (percent > close || percent + 1 == close || raw.substr(percent + 1).starts_with("25"))
    return std::string(raw);
  return std::string(raw.substr(0, percent + 1)) + "25" + std::string(raw.substr(percent + 1));
}

// The zone of a host, empty when it has none.
std::string_view ZoneOf(std::string_view host) {
  const auto percent = host.find('%');
  return percent == std::string_view::npos ? std::string_view() : host.substr(percent + 1);
}

// Lower-cased up to the zone, which keeps its case.
std::string LowerUpToZone(std::string_view host) {
  // min turns npos into the size, so a host without a zone is lower-cased whole.
  const auto percent = std::min(host.find('%'), host.size());
  return text::ToLower(host.substr(0, percent)) + std::string(host.substr(percent));
}

}  // namespace

// g++ 12 at -O2 cannot bound how far std::string_view::find scans here and reports a false overread.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
bool ReadAsHostAndPort(std::string_view raw) {
  auto colon = raw.find(':');
  if (colon == std::string_view::npos || colon + 1 == raw.size()) return true;
  char next = raw[colon + 1];
  if (next >= '0' && next <= '9') return true;
  // "user:password@host": what reads as a scheme is a user name, and naming it as a scheme would
  // show it.
  auto rest = raw.substr(colon + 1);
  auto at = rest.find('@');
  // A "//" after the colon marks a real scheme. Otherwise an "@" before any "/" marks user
  // information, and when there is no "/" find returns npos, so any "@" counts.
  return !rest.starts_with("//") && at != std::string_view::npos && at < rest.find('/');
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic pop
#endif

std::string WithScheme(std::string_view raw) {
  while (raw.starts_with("/")) raw.remove_prefix(1);
  std::string candidate = "https://" + std::string(raw);
  auto u = url::Parse(candidate);
  if (!u || u->Hostname().empty()) return kExampleURL;
  return candidate;
}

Result<url::URL> WireForm(const url::URL& typed) {
  std::string hostname = typed.Hostname();
  // Address literals are returned unchanged; IDNA applies only to names.
  if (Addressed(typed)) return typed;
  auto ascii = idna::ToASCII(hostname);
  if (!ascii) return std::unexpected(ascii.error());
  url::URL wire = typed;
  // The host is rebuilt only when IDNA changed it, and the port is kept after a ":".
  if (*ascii != hostname) {
    std::string port = typed.Port();
    wire.host = port.empty() ? *ascii : *ascii + ":" + port;
  }
  return wire;
}

int PortOf(const url::URL& wire) {
  if (auto p = WholeNumber(wire.Port())) return *p;
  // An absent port, or one WholeNumber rejects, falls back by scheme: "http" gives 80, and "https"
  // or any other scheme gives 443.
  return wire.scheme == "http" ? 80 : 443;
}

bool Addressed(const url::URL& wire) {
  return tcp::ParseLiteral(wire.Hostname()).has_value();
}

std::string HostWithoutZone(const url::URL& wire) {
  std::string host = wire.Hostname();
  return host.substr(0, host.find('%'));
}

std::optional<Fault> ZoneRefusal(std::string_view raw, const url::URL& wire, const ZoneLookup& lookup) {
  const std::string host = wire.Hostname();
  const std::string zone(ZoneOf(host));
  if (zone.empty() || !lookup) return std::nullopt;
  auto index = lookup(zone);
  if (index) return std::nullopt;
  // clang-format off
  if (!index.error().Is(dial::kErrNoSuchZone)) {
    return Fault{exitcode::kRuntime, fmt::format("{} names the zone {} after its IPv6 address, and this machine could not be asked which interface that is: {}", text::Quote(raw), text::Quote(zone), index.error().Text())};
  }
  return Fault{exitcode::kUsage, fmt::format("{} names the zone {} after its IPv6 address, and no network interface of this machine has that name or number. Write the zone as the name or the index of the interface the address is reached through, for example https://[fe80::1%25eth0]/", text::Quote(raw), text::Quote(zone))};
  // clang-format on
}

std::expected<TargetForms, Fault> ReadTarget(std::string_view raw) {
  const std::string quoted = text::Quote(raw);
  // Escaping first makes "[fe80::1%eth0]" parse the same as "[fe80::1%25eth0]".
  auto parsed = url::Parse(ZoneEscaped(raw));
  if (!parsed) {
    return Usage(fmt::format("{} is not a URL {} can read: {}. Give one like {}", quoted, kProgram,
                             parsed.error().Text(), kExampleURL));
  }
  url::URL typed = *parsed;
  if (typed.scheme != "http" && typed.scheme != "https") {
    // The scheme is quoted back only when the text cannot be read as host and port or as user
    // information, so a user name is never echoed as a scheme.
    if (!typed.scheme.empty() && !ReadAsHostAndPort(raw)) {
      return Usage(fmt::format(
          "{} uses the {} scheme, and {} diagnoses only http:// and https:// addresses. Give one like {}",
          quoted, typed.scheme, kProgram, kExampleURL));
    }
    return Usage(fmt::format(
        "{} has no http:// or https:// scheme. Without one a host name cannot be told from a port number, so write it out, for example {}",
        quoted, text::Quote(WithScheme(raw))));
  }
  if (typed.host.empty())
    return Usage(fmt::format("{} names no host. Give one like {}", quoted, kExampleURL));
  // A host part that is only a port, such as ":8080", gives an empty Hostname even though host is
  // not empty.
  if (typed.Hostname().empty()) {
    return Usage(fmt::format("{} has a port but no host name. Give one like {}:8080", quoted, kExampleURL));
  }
  if (auto refusal = LiteralRefusal(quoted, typed)) return Usage(std::move(*refusal));
  std::string port = typed.Port();
  if (!port.empty()) {
    auto n = WholeNumber(port);
    if (!n || *n < 1 || *n > 65535) {
      return Usage(fmt::format("{} asks for port {}, and a port is a number from 1 to 65535", quoted, port));
    }
  }
  // Lower-casing comes before IDNA, and the zone keeps its case for the interface lookup.
  typed.host = LowerUpToZone(typed.host);
  auto wire = WireForm(typed);
  if (!wire) return Usage(fmt::format("{} cannot be asked about: {}", quoted, wire.error().Text()));
  std::string wire_host = wire->Hostname();
  // Only names must fit the DNS encoding; literals are never looked up.
  if (!Addressed(*wire)) {
    if (auto ok = dnsmsg::EncodableName(wire_host); !ok) {
      return Usage(fmt::format("{} cannot be asked about: {}", quoted, ok.error().Text()));
    }
  }
  return TargetForms{*wire, typed};
}

}  // namespace lv::cmd
