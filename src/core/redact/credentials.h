// Credential masking: always on, whatever --redact says.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace lv::redact {

inline constexpr std::string_view kRedacted = "[redacted]";

// s with user information in URLs, authorisation and cookie header values, and the values of
// settings and query parameters whose names say they are secrets replaced by "[redacted]".
// The program frame passes every complaint through this.
std::string MaskCredentials(std::string_view s);

// Splits a header's value from a following upper-case environment assignment on the same line,
// so that the assignment stays visible: "Bearer x HTTPS_PROXY=..." -> {"Bearer x", " HTTPS_PROXY=..."}.
std::pair<std::string_view, std::string_view> splitHeaderValue(std::string_view rest);

}  // namespace lv::redact
