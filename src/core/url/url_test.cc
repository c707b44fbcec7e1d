#include "core/url/url.h"

#include <gtest/gtest.h>

namespace lv::url {
namespace {

TEST(Parse, Parts) {
  struct Case {
    std::string raw, scheme, hostname, port, path, query, opaque;
    bool hasUser;
  } cases[] = {
      {"HTTPS://Example.ORG/", "https", "Example.ORG", "", "/", "", "", false},
      {"https://u:p@h.example:8443/a%20b?x=1#f", "https", "h.example", "8443", "/a b", "x=1", "", true},
      {"http://[2001:db8::1]:80/", "http", "2001:db8::1", "80", "/", "", "", false},
      {"http://[2001:db8::1]/", "http", "2001:db8::1", "", "/", "", "", false},
      {"example.com:8080", "example.com", "", "", "", "", "8080", false},
      {"example.com", "", "", "", "example.com", "", "", false},
      {"https://host:", "https", "host", "", "", "", "", false},
      {"https://:8080", "https", "", "8080", "", "", "", false},
      {"https:", "https", "", "", "", "", "", false},
      {"ftp://files.example/x", "ftp", "files.example", "", "/x", "", "", false},
  };
  for (const auto& c : cases) {
    auto u = Parse(c.raw);
    ASSERT_TRUE(u) << c.raw << ": " << u.error().Text();
    EXPECT_EQ(u->scheme, c.scheme) << c.raw;
    EXPECT_EQ(u->Hostname(), c.hostname) << c.raw;
    EXPECT_EQ(u->Port(), c.port) << c.raw;
    EXPECT_EQ(u->path, c.path) << c.raw;
    EXPECT_EQ(u->rawQuery, c.query) << c.raw;
    EXPECT_EQ(u->opaque, c.opaque) << c.raw;
    EXPECT_EQ(u->user.has_value(), c.hasUser) << c.raw;
  }
}

TEST(Parse, Refusals) {
  struct Case {
    std::string raw, want;
  } cases[] = {
      {"://x", "missing protocol scheme"},
      {"10.0.0.1:80", "first path segment in URL cannot contain colon"},
      {"https://host:8x/", R"(invalid port ":8x" after host)"},
      {"https://[::1/", "missing ']' in host"},
      {"https://ho st/", R"(invalid character " " in host name)"},
      {"https://h/%zz", R"(invalid URL escape "%zz")"},
      {"https://h/%4", R"(invalid URL escape "%4")"},
      {"https://h/\x01", "invalid control character in URL"},
      {"", "empty URL"},
  };
  for (const auto& c : cases) {
    auto u = Parse(c.raw);
    ASSERT_FALSE(u) << c.raw;
    EXPECT_EQ(u.error().Text(), c.want) << c.raw;
  }
}

TEST(URL, WrittenBack) {
  for (std::string raw : {"https://u:p@h:1/a?b#c", "http://h", "https://h/?", "mailto:x@y"}) {
    auto u = Parse(raw);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->String(), raw);
  }
}

}  // namespace
}  // namespace lv::url
