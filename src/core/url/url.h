// A small RFC 3986 reader for the addresses this program is asked about: scheme, user information,
// host and port, path, query and fragment. The scheme is lower-cased; nothing else is normalised.
// A text without "scheme:" reads as a path, so "host:8080" reads as scheme "host" with an opaque
// "8080" and "10.0.0.1:80" is refused, which is how the target reader tells a missing scheme apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace lv::url {

struct UserInfo {
  std::string username;
  std::optional<std::string> password;
};

struct URL {
  std::string scheme;            // lower-cased
  std::string opaque;            // the rest after "scheme:" when it does not begin with "/"
  std::optional<UserInfo> user;  // present when an "@" came before the host
  std::string host;              // host or [v6 literal], with ":port" when written
  bool has_authority = false;    // "//" was written
  std::string path;              // decoded
  std::string raw_path;          // as written
  std::string raw_query;         // without the "?"
  bool force_query = false;      // a "?" with nothing after it
  std::string fragment;          // without the "#", decoded
  std::string raw_fragment;

  // The host without port and without the brackets of an IPv6 literal; host and port are split
  // where SplitHostPort splits them.
  std::string Hostname() const;
  // The port as written, empty when there is none.
  std::string Port() const;
  // The address written back: scheme, "//", user information, host, path, query and fragment, with
  // user information and host escaped again so that reading the text back gives the same parts.
  std::string String() const;
};

// Reads raw as an absolute URL or a reference. The error text says what is wrong, for example
// "missing protocol scheme" or "invalid port \":x\" after host". A host holding a byte, raw or
// percent-escaped, that IsHostByte refuses is an error; one holding several ":" without brackets
// is read whole, as a bare IPv6 address without a port, for the caller to judge.
Result<URL> Parse(std::string_view raw);

// Percent-decoding of one component; an invalid escape is an error.
Result<std::string> Unescape(std::string_view s);

}  // namespace lv::url
