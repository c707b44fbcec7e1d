// Credential masking: always on, whatever --redact says.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace lv::redact {

inline constexpr std::string_view kRedacted = "[redacted]";

// s with user information in URLs, authorisation and cookie header values, and the values of
// settings and query parameters whose names say they are secrets replaced by "[redacted]".
// The program frame passes every complaint through this.
std::string MaskCredentials(std::string_view s);

// Only the user information of the URLs and user:password@host forms in s, wherever they stand.
// Before "@" with "//" (with or without a scheme) it may hold spaces and quotes; without "//" it
// needs a ":" and ends at white space.
std::string MaskUserInfo(std::string_view s);

// v read as one address (a proxy setting, an endpoint, a quoted argument): the user information
// before the last "@" of its authority, split as the target reader splits it, replaced by
// "[redacted]". "us er:p ss@proxy:8080" and "//u:p@h" lose theirs; a path such as
// "C:\\Users\\a@b\\x" keeps its text, since what follows its "@" is no host.
std::string MaskValueUserInfo(std::string_view v);

// Calls visit with each entry of a list separated by "," or ";" and the separator after it (empty
// after the last): "a,b" gives ("a", ","), ("b", "").
void ForEachEntry(std::string_view list,
                  const std::function<void(std::string_view, std::string_view)>& visit);

// MaskValueUserInfo applied to each entry of a list such as NO_PROXY's, separators kept, so that one
// address with a credential in it does not make the others unreadable.
std::string MaskListUserInfo(std::string_view list);

// MaskCredentials applied to each entry of a host list, after MaskValueUserInfo: user information
// never runs on from one entry into the next.
std::string MaskListCredentials(std::string_view list);

// Splits a header's value from a following upper-case environment assignment on the same line,
// so that the assignment stays visible: "Bearer x HTTPS_PROXY=..." -> {"Bearer x", " HTTPS_PROXY=..."}.
std::pair<std::string_view, std::string_view> SplitHeaderValue(std::string_view rest);

}  // namespace lv::redact
