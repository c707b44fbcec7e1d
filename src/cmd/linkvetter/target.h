// The target URL of a diagnosis in its two forms: typed (as the user wrote it, host lower-cased) for
// showing, and wire (host in its ASCII form) for everything that contacts or names the host.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "cmd/linkvetter/fault.h"
#include "core/url/url.h"

namespace lv::cmd {

struct TargetForms {
  url::URL wire;
  url::URL typed;
};

// An IPv6 address may carry a zone, written "[fe80::1%25eth0]" and, as curl also reads it,
// "[fe80::1%eth0]"; the zone keeps its case, since interface names are compared as written.
std::expected<TargetForms, Fault> ReadTarget(std::string_view raw);
// The index of the interface a zone names (dial::ZoneIndex, or a substitute).
using ZoneLookup = std::function<Result<unsigned>(const std::string& zone)>;
// The refusal of a target whose zone no interface of this machine answers to; nothing when the target
// has no zone, all is well, or there is no way to ask (the connection then says what it finds).
std::optional<Fault> ZoneRefusal(std::string_view raw, const url::URL& wire, const ZoneLookup& lookup);
// True when what follows the first ":" is nothing or begins with a digit (a host and a port), or
// holds an "@" before any "/" (user information and a host).
bool ReadAsHostAndPort(std::string_view raw);
// The https:// form to suggest for a target written without a scheme.
std::string WithScheme(std::string_view raw);
Result<url::URL> WireForm(const url::URL& typed);
// The explicit port, else 80 for http and 443 for anything else.
int PortOf(const url::URL& wire);
// The host is an IP address literal, with or without a zone.
bool Addressed(const url::URL& wire);
// The host without an IPv6 zone: the name a certificate is checked against. A zone means something
// only on this machine, so no server is told it.
std::string HostWithoutZone(const url::URL& wire);

}  // namespace lv::cmd
