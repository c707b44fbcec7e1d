// The pieces of URLs and authorities that masking needs, read without a network library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lv::redact {

struct HostPort {
  std::string_view host;
  std::string_view port;  // with its ":", or empty
};

// Split as the target reader splits (url::SplitHostPort): "[::1]:8080" -> {"[::1]", ":8080"};
// "example.org:443" -> {"example.org", ":443"}; "::1" has no port; a port that is not all digits
// stays part of the host.
HostPort SplitPort(std::string_view authority);

// A hierarchical URL cut into the parts a shown target is built from.
struct URLParts {
  std::string_view scheme;
  bool has_user_info = false;
  std::string_view host;  // with its port, as written
  std::string_view path;
  std::string_view query;     // without "?"
  std::string_view fragment;  // without "#"
};

// Nothing when raw is not a scheme://authority URL or its authority does not hold together (an
// unclosed "[", a port that is not digits, a space in the host, a control character anywhere).
std::optional<URLParts> ParseUrl(std::string_view raw);

// Every value of a query replaced by "[redacted]"; a part without "=" is a value too.
std::string MaskQueryValues(std::string_view query);

}  // namespace lv::redact
