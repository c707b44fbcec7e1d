// Whether an exception list sends a URL past the proxy, answered the way one named program reads
// that list. Pure: nothing is looked up, resolved or cached.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "core/proxy/rule.h"

namespace lv::proxy {

// The URL being judged. Host may keep an IPv6 literal's brackets; Port is the port written in the
// URL, empty when none was written (no default is filled in).
struct Target {
  std::string scheme;
  std::string host;
  std::string port;
};

// Why a decision fell as it did.
inline constexpr std::string_view kBasisEntry = "entry";             // an entry matched
inline constexpr std::string_view kBasisWholeValue = "whole_value";  // the whole list is "*"
inline constexpr std::string_view kBasisLocal = "local";             // the program exempts the host itself
inline constexpr std::string_view kBasisNoEntry = "no_entry";        // nothing matched: through the proxy

struct Decision {
  bool direct = false;
  std::string entry;  // the deciding entry as it stands in the list; empty when none decided
  std::string basis = std::string(kBasisNoEntry);

  bool operator==(const Decision&) const = default;
};

inline constexpr ErrorId kErrUnknownRule{
    "a proxy exception list can only be read under one of the rules in proxy.AllRules"};
inline constexpr ErrorId kErrNoTarget{"a proxy exception list is asked about a host, and none was given"};
inline constexpr ErrorId kErrNotAscii{"this reading of NO_PROXY answers only for printable ASCII text"};

lv::Result<Decision> Decide(const Rule& rule, std::string_view list, const Target& target);
lv::Result<bool> Bypasses(const Rule& rule, std::string_view list, const Target& target);

}  // namespace lv::proxy
