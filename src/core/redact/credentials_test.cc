#include "core/redact/credentials.h"

#include <gtest/gtest.h>

namespace lv::redact {
namespace {

TEST(MaskCredentials, Table) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {"", ""},
      {"nothing to hide here", "nothing to hide here"},
      {"fetching https://alice:s3cret@example.org/x failed",
       "fetching https://[redacted]@example.org/x failed"},
      {"HTTPS_PROXY=http://bob@proxy:8080", "HTTPS_PROXY=http://[redacted]@proxy:8080"},
      {"Authorization: Bearer abc.def HTTPS_PROXY=http://proxy:3128",
       "Authorization: [redacted] HTTPS_PROXY=http://proxy:3128"},
      {"proxy-authorization=Basic dXNlcg==\nnext line", "proxy-authorization=[redacted]\nnext line"},
      {"Set-Cookie: id=42; Path=/", "Set-Cookie: [redacted]"},
      {"Authorization:", "Authorization:"},
      {"db.password = hunter2 and user=bob", "db.password = [redacted] and user=bob"},
      {"PIP_PASSWORD=x;other=1", "PIP_PASSWORD=[redacted];other=1"},
      {"key=abc", "key=abc"},
      {"https://h/?key=abc&x=1", "https://h/?key=[redacted]&x=1"},
      {"https://h/?apiKey=abc&sig=q", "https://h/?apiKey=[redacted]&sig=[redacted]"},
      {"https://h/?page=2", "https://h/?page=2"},
      {"--Password=hunter2", "--Password=[redacted]"},
      {"-Djavax.net.ssl.trustStorePassword=changeit", "-Djavax.net.ssl.trustStorePassword=[redacted]"},
      // A secret nested in another setting's value.
      {"JAVA_TOOL_OPTIONS=-Djavax.net.ssl.trustStorePassword=changeit",
       "JAVA_TOOL_OPTIONS=-Djavax.net.ssl.trustStorePassword=[redacted]"},
      {"a=b=c", "a=b=c"},
      // A secret query parameter nested in another parameter's value.
      {"https://h/?next=/login?key=abc", "https://h/?next=/login?key=[redacted]"},
      {"https://h/?next=/p?q=1", "https://h/?next=/p?q=1"},
      // Secret words beyond "password": a floor, matched by segment.
      {"-Dhttps.proxyPassword=x proxyPass=y", "-Dhttps.proxyPassword=[redacted] proxyPass=[redacted]"},
      {"passphrase=a key.pass=b pw=c", "passphrase=[redacted] key.pass=[redacted] pw=[redacted]"},
      {"private_key=a access_key=b bypass=c", "private_key=[redacted] access_key=[redacted] bypass=c"},
      {"sent Bearer eyJhbGciOi.x-y_z= to it", "sent Bearer [redacted] to it"},
      {"the bearer of news", "the bearer of news"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskCredentials(c.in), c.want) << c.in;
}

// User information in front of an "@" with or without a scheme, with or without "//", holding
// spaces, quotes or a raw "@", in prose and in the complaints that quote what they were given.
TEST(MaskCredentials, UserInfoInEveryForm) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {"HTTPS_PROXY=user:pw@proxy:8080", "HTTPS_PROXY=[redacted]@proxy:8080"},
      {"https_proxy=//user:pw@proxy:8080", "https_proxy=//[redacted]@proxy:8080"},
      {"via user:pw@10.0.0.1:8080 today", "via [redacted]@10.0.0.1:8080 today"},
      {"https://us er:p ss@h.invalid/", "https://[redacted]@h.invalid/"},
      {"https://user:p@ss@h.invalid/x@y", "https://[redacted]@h.invalid/x@y"},
      {R"(https://u:pa"ss@h/)", "https://[redacted]@h/"},
      {"https://user:p%23ss@h.invalid/", "https://[redacted]@h.invalid/"},
      {"(user:p%40ss@h)", "([redacted]@h)"},
      {R"("user:p ss@10.0.0.1:8080" uses the user scheme)",
       R"("[redacted]@10.0.0.1:8080" uses the user scheme)"},
      {R"("us er:pw@h" and "https://us er:p\"w@h/")", R"("[redacted]@h" and "https://[redacted]@h/")"},
      // "/", "#" and "?" unencoded in a password: no piece of it is taken for the host.
      {"proxy http://user:ab/cdef@127.0.0.1:3128 refused", "proxy http://[redacted]@127.0.0.1:3128 refused"},
      {"http://user:a/b@c@127.0.0.1:3128/p@q", "http://[redacted]@127.0.0.1:3128/p@q"},
      {"via user:ab/cd@10.0.0.1:8080 today", "via [redacted]@10.0.0.1:8080 today"},
      {"https://h.invalid:8443/x?email=a@b", "https://h.invalid:8443/x?email=a@b"},
      {"http://user:1234/5678@127.0.0.1:3128", "http://[redacted]@127.0.0.1:3128"},
      // What is no user information stays.
      {"write to admin@example.org", "write to admin@example.org"},
      {"at 10:30 the host answered", "at 10:30 the host answered"},
      {"https://example.org/a@b", "https://example.org/a@b"},
      {R"("C:\\Users\\a@b\\x.pem")", R"("C:\\Users\\a@b\\x.pem")"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskCredentials(c.in), c.want) << c.in;
}

TEST(MaskValueUserInfo, WholeAddresses) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {"us er:p ss@proxy:8080", "[redacted]@proxy:8080"},
      {"http://u:p@[::1]:3128/", "http://[redacted]@[::1]:3128/"},
      {"//u@proxy", "//[redacted]@proxy"},
      {"proxy:8080", "proxy:8080"},
      {"/home/a@b/x", "/home/a@b/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskValueUserInfo(c.in), c.want) << c.in;
}

TEST(SplitHeaderValue, KeepsAFollowingEnvironmentAssignment) {
  struct Case {
    std::string_view rest, value, remainder;
  };
  const Case cases[] = {
      {"Bearer abc", "Bearer abc", ""},
      {"Bearer abc HTTPS_PROXY=x", "Bearer abc", " HTTPS_PROXY=x"},
      {"Bearer abc \t NO_PROXY=", "Bearer abc", " \t NO_PROXY="},
      {"Bearer abc PATH=x", "Bearer abc PATH=x", ""},              // no underscore: not an assignment
      {"Bearer abc http_proxy=x", "Bearer abc http_proxy=x", ""},  // lower case
      {"A_B=1", "A_B=1", ""},                                      // the first character never splits
      {"", "", ""},
  };
  for (const auto& c : cases) {
    auto [value, remainder] = SplitHeaderValue(c.rest);
    EXPECT_EQ(value, c.value) << c.rest;
    EXPECT_EQ(remainder, c.remainder) << c.rest;
  }
}

}  // namespace
}  // namespace lv::redact
