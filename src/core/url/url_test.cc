#include "core/url/url.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include <fmt/format.h>

#include "core/url/authority.h"

namespace lv::url {
namespace {

TEST(Parse, Parts) {
  struct Case {
    std::string raw, scheme, hostname, port, path, query, opaque;
    bool has_user;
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
      // A bare IPv6 address has no port: host and port come from the same split.
      {"https://::1/", "https", "::1", "", "/", "", "", false},
      {"https://[::1]:9/", "https", "::1", "9", "/", "", "", false},
      {"https://u:p@ss@h:1/", "https", "h", "1", "/", "", "", true},
      {"https://h%41x.example/", "https", "hAx.example", "", "/", "", "", false},
  };
  for (const auto& c : cases) {
    auto u = Parse(c.raw);
    ASSERT_TRUE(u) << c.raw << ": " << u.error().Text();
    EXPECT_EQ(u->scheme, c.scheme) << c.raw;
    EXPECT_EQ(u->Hostname(), c.hostname) << c.raw;
    EXPECT_EQ(u->Port(), c.port) << c.raw;
    EXPECT_EQ(u->path, c.path) << c.raw;
    EXPECT_EQ(u->raw_query, c.query) << c.raw;
    EXPECT_EQ(u->opaque, c.opaque) << c.raw;
    EXPECT_EQ(u->user.has_value(), c.has_user) << c.raw;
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
      {"https://h%40x.invalid/",
       R"(the escape "%40" in the host stands for "@", which a host name cannot hold)"},
      {"https://h%2Fx.invalid/",
       R"(the escape "%2F" in the host stands for "/", which a host name cannot hold)"},
      {"https://h%20x.invalid/",
       R"(the escape "%20" in the host stands for " ", which a host name cannot hold)"},
      {"https://h%3ax:1/", R"(the escape "%3a" in the host stands for ":", which a host name cannot hold)"},
      {"https://a!b.invalid/", R"(invalid character "!" in host name)"},
      {"https://[::1]x/", R"(invalid port "x" after host)"},
      // Brackets hold an IPv6 address and nothing else.
      {"https://[a b]/", R"(invalid IPv6 address "[a b]" in host)"},
      {"https://[::1%lo]/", R"(invalid IPv6 address "[::1%lo]" in host)"},
      {"https://[::1%25a%2Fb]/", R"(invalid IPv6 address "[::1%25a%2Fb]" in host)"},
      {"https://[]/", R"(invalid IPv6 address "[]" in host)"},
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

TEST(URL, WrittenBackReadsTheSameParts) {
  // Decoded user information and hosts are escaped again: the text must not move the host.
  for (std::string raw :
       {"https://user:p%23ss@h.invalid/", "https://us%2Fer:pw@h.invalid/", "https://u:p%3F%40%20%22@h/",
        "https://u%3Ax:p%25@h/", "https://[fe80::1%25eth0]:8/"}) {
    auto u = Parse(raw);
    ASSERT_TRUE(u) << raw;
    EXPECT_EQ(u->String(), raw);
  }
  std::mt19937 rng(11);
  for (int i = 0; i < 500; ++i) {
    std::string name, pass;
    for (int j = 0; j < 8; ++j)
      name += static_cast<char>(rng() % 255 + 1), pass += static_cast<char>(rng() % 255 + 1);
    URL u;
    u.scheme = "https";
    u.user = UserInfo{name, pass};
    u.host = "h.example:8443";
    u.raw_path = "/";
    auto back = Parse(u.String());
    ASSERT_TRUE(back) << u.String();
    ASSERT_TRUE(back->user);
    EXPECT_EQ(back->user->username, name);
    EXPECT_EQ(back->user->password, pass);
    EXPECT_EQ(back->Hostname(), "h.example");
    EXPECT_EQ(back->Port(), "8443");
  }
}

TEST(SplitHostPort, OneSplitForEveryReader) {
  // Each text as SplitHostPort reads it, then as SplitHostPortAtFirstBracket does (a literal ends at
  // its first "]", and all after it is the port).
  struct Case {
    std::string_view in, host, port, first_host, first_port;
  } cases[] = {
      {"example.org:443", "example.org", ":443", "example.org", ":443"},
      {"example.org", "example.org", "", "example.org", ""},
      {"h:", "h", ":", "h", ":"},
      {"[::1]:9", "[::1]", ":9", "[::1]", ":9"},
      {"[::1]", "[::1]", "", "[::1]", ""},
      {"::1", "::1", "", "::1", ""},
      {"2001:db8::1:8443", "2001:db8::1:8443", "", "2001:db8::1:8443", ""},
      {"[[host-1]]:9", "[[host-1]]", ":9", "[[host-1]", "]:9"},
      {"[::1", "[::1", "", "[::1", ""},
      {"[::1]:8]", "[::1]:8]", "", "[::1]", ":8]"},
      {"[::1]x", "[::1]x", "", "[::1]", "x"},
      {"[::1]:", "[::1]", ":", "[::1]", ":"},
  };
  for (const auto& c : cases) {
    auto hp = SplitHostPort(c.in);
    EXPECT_EQ(hp.host, c.host) << c.in;
    EXPECT_EQ(hp.port, c.port) << c.in;
    auto first = SplitHostPortAtFirstBracket(c.in);
    EXPECT_EQ(first.host, c.first_host) << c.in;
    EXPECT_EQ(first.port, c.first_port) << c.in;
  }
  EXPECT_TRUE(BareIPv6(SplitHostPort("::1")));
  EXPECT_FALSE(BareIPv6(SplitHostPort("[::1]:9")));
  EXPECT_EQ(SplitAuthority("u:p@ss@h:1").userinfo, "u:p@ss");
  EXPECT_EQ(SplitAuthority("u:p@ss@h:1").hostport, "h:1");
  EXPECT_FALSE(SplitAuthority("h:1").userinfo);
}

// libcurl's URL parser judges the same hosts: a host it refuses as bad, this reader refuses, and a
// host both accept decodes to the same name. Known departures: a raw "|" and an escaped DEL, which
// curl lets into a host name and this reader does not.
TEST(Parse, HostsAgreeWithCurl) {
  const std::string_view alphabet = "ab9-._~!$&'()*+,;=@/ \"<>{}|^`\x7f";
  std::mt19937 rng(3);
  int compared = 0, agreed = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string host = "h";
    bool departs = false;
    for (int j = 0; j < 3; ++j) {
      char c = alphabet[rng() % alphabet.size()];
      if (c == '|' || c == '\x7f') departs = true;
      if (rng() % 2 || c == ' ' || c == '"' || c == '\\' || c == '\x7f') {
        host += fmt::format("%{:02X}", static_cast<unsigned char>(c));  // always escaped where curl needs it
      } else if (c == '/' || c == '@') {
        host += fmt::format("%{:02x}", static_cast<unsigned char>(c));
      } else {
        host += c;
      }
    }
    if (departs) continue;
    std::string raw = "https://" + host + ".example/";
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> cu(curl_url(), curl_url_cleanup);
    bool curl_takes = curl_url_set(cu.get(), CURLUPART_URL, raw.c_str(), 0) == CURLUE_OK;
    auto ours = Parse(raw);
    ++compared;
    if (curl_takes != ours.has_value()) {
      ADD_FAILURE() << raw << ": curl " << (curl_takes ? "takes" : "refuses") << " it, this reader "
                    << (ours ? "takes" : "refuses: " + ours.error().Text());
      continue;
    }
    if (curl_takes) {
      char* h = nullptr;
      ASSERT_EQ(curl_url_get(cu.get(), CURLUPART_HOST, &h, 0), CURLUE_OK);
      EXPECT_EQ(ours->Hostname(), h) << raw;
      curl_free(h);
    }
    ++agreed;
  }
  EXPECT_GT(compared, 1000);
  RecordProperty("agreed", agreed);
}

}  // namespace
}  // namespace lv::url
