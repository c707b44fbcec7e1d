// The target URL of a diagnosis in its two forms: typed (as the user wrote it, host lower-cased) for
// showing, and wire (host in its ASCII form) for everything that contacts or names the host.
#pragma once

#include <expected>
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

std::expected<TargetForms, Fault> ReadTarget(std::string_view raw);
// True when what follows the first ":" is nothing or begins with a digit (a host and a port), or
// holds an "@" before any "/" (user information and a host).
bool ReadAsHostAndPort(std::string_view raw);
// The https:// form to suggest for a target written without a scheme.
std::string WithScheme(std::string_view raw);
Result<url::URL> WireForm(const url::URL& typed);
// The explicit port, else 80 for http and 443 for anything else.
int PortOf(const url::URL& wire);
// The host is an IP address literal.
bool Addressed(const url::URL& wire);

}  // namespace lv::cmd
