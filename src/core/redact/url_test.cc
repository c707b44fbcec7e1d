#include "core/redact/url.h"

#include <gtest/gtest.h>

namespace lv::redact {
namespace {

TEST(SplitPort, Table) {
  struct Case {
    std::string_view in, host, port;
  };
  const Case cases[] = {
      {"example.org:443", "example.org", ":443"},
      {"example.org", "example.org", ""},
      {"example.org:", "example.org", ":"},
      {"example.org:http", "example.org:http", ""},
      {"[2001:db8::1]:8080", "[2001:db8::1]", ":8080"},
      {"[2001:db8::1]", "[2001:db8::1]", ""},
      {"[2001:db8::1]x:80", "[2001:db8::1]x:80", ""},
      {"[::1", "[::1", ""},
      // Unbracketed, several colons are an IPv6 address without a port, as the target reader splits it.
      {"fe80::1", "fe80::1", ""},
      {"[[host-1]]:9", "[[host-1]]", ":9"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    auto got = SplitPort(c.in);
    EXPECT_EQ(got.host, c.host) << c.in;
    EXPECT_EQ(got.port, c.port) << c.in;
  }
}

TEST(ParseURL, PartsAndRefusals) {
  struct Case {
    std::string_view raw;
    bool ok;
    std::string_view scheme, host, path, query, fragment;
    bool user_info;
  };
  const Case cases[] = {
      {"https://example.org", true, "https", "example.org", "", "", "", false},
      {"https://u:p@example.org:8443/a/b?x=1#top", true, "https", "example.org:8443", "/a/b", "x=1", "top",
       true},
      {"http://a@b@[::1]:80/", true, "http", "[::1]:80", "/", "", "", true},
      {"https://example.org?q", true, "https", "example.org", "", "q", "", false},
      {"https:///path", true, "https", "", "/path", "", "", false},
      {"example.org/path", false},
      {"mailto:a@example.org", false},
      {"1http://example.org", false},
      {"https://[::1/", false},
      {"https://example.org:http/", false},
      {"https://exa mple.org/", false},
      {"https://example.org/\x01", false},
  };
  for (const auto& c : cases) {
    auto u = ParseUrl(c.raw);
    ASSERT_EQ(u.has_value(), c.ok) << c.raw;
    if (!u) continue;
    EXPECT_EQ(u->scheme, c.scheme) << c.raw;
    EXPECT_EQ(u->host, c.host) << c.raw;
    EXPECT_EQ(u->path, c.path) << c.raw;
    EXPECT_EQ(u->query, c.query) << c.raw;
    EXPECT_EQ(u->fragment, c.fragment) << c.raw;
    EXPECT_EQ(u->has_user_info, c.user_info) << c.raw;
  }
}

TEST(MaskQueryValues, Table) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {"a=1&b=2", "a=[redacted]&b=[redacted]"},
      {"a=&flag", "a=[redacted]&[redacted]"},
      {"a=1=2", "a=[redacted]"},
      {"&&", "&&"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskQueryValues(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace lv::redact
