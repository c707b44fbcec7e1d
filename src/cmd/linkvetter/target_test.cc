#include "cmd/linkvetter/target.h"

#include <gtest/gtest.h>

namespace lv::cmd {
namespace {

TEST(ReadTarget, Refusals) {
  const std::string label64(64, 'a');
  struct Case {
    std::string raw, want;
  } cases[] = {
      {"example.org:8443",
       R"("example.org:8443" has no http:// or https:// scheme. Without one a host name cannot be told from a port )"
       R"(number, so write it out, for example "https://example.org:8443")"},
      {"example.org",
       R"("example.org" has no http:// or https:// scheme. Without one a host name cannot be told from a port )"
       R"(number, so write it out, for example "https://example.org")"},
      {"ftp://files.example/x",
       R"("ftp://files.example/x" uses the ftp scheme, and linkvetter diagnoses only http:// and https:// )"
       "addresses. Give one like https://example.org"},
      {"https://", R"("https://" names no host. Give one like https://example.org)"},
      {"https://:8080/", R"("https://:8080/" has a port but no host name. Give one like https://example.org:8080)"},
      {"https://h:0/", R"("https://h:0/" asks for port 0, and a port is a number from 1 to 65535)"},
      {"https://h:65536/", R"("https://h:65536/" asks for port 65536, and a port is a number from 1 to 65535)"},
      {"https://h:x/",
       R"("https://h:x/" is not a URL linkvetter can read: invalid port ":x" after host. Give one like )"
       "https://example.org"},
  };
  for (const auto& c : cases) {
    auto got = ReadTarget(c.raw);
    ASSERT_FALSE(got) << c.raw;
    EXPECT_EQ(got.error().code.Int(), 2);
    EXPECT_EQ(got.error().message, c.want);
  }
  auto longLabel = ReadTarget("https://" + label64 + ".example/");
  ASSERT_FALSE(longLabel);
  EXPECT_TRUE(longLabel.error().message.starts_with("\"https://" + label64 + ".example/\" cannot be asked about: "))
      << longLabel.error().message;
}

TEST(ReadTarget, FormsAndPorts) {
  auto t = ReadTarget("HTTPS://Example.ORG:/Path");
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_EQ(t->typed.scheme, "https");
  EXPECT_EQ(t->typed.Hostname(), "example.org");
  EXPECT_EQ(PortOf(t->wire), 443);  // an empty port means the scheme's own
  EXPECT_EQ(t->typed.path, "/Path");

  auto u = ReadTarget("https://B\xc3\xbc" "cher.example:8443/");
  ASSERT_TRUE(u) << u.error().message;
  EXPECT_EQ(u->typed.Hostname(), "b\xc3\xbc" "cher.example");
  EXPECT_EQ(u->wire.Hostname(), "xn--bcher-kva.example");
  EXPECT_EQ(u->wire.Port(), "8443");
  EXPECT_EQ(PortOf(u->wire), 8443);

  auto v6 = ReadTarget("http://[2001:DB8::1]/");
  ASSERT_TRUE(v6) << v6.error().message;
  EXPECT_TRUE(Addressed(v6->wire));
  EXPECT_EQ(PortOf(v6->wire), 80);
  EXPECT_FALSE(Addressed(u->wire));
}

TEST(Helpers, HostAndPortAndScheme) {
  EXPECT_TRUE(ReadAsHostAndPort("host:8080"));
  EXPECT_TRUE(ReadAsHostAndPort("host:"));
  EXPECT_TRUE(ReadAsHostAndPort("host"));
  EXPECT_FALSE(ReadAsHostAndPort("ftp://x"));
  EXPECT_EQ(WithScheme("//host/a"), "https://host/a");
  EXPECT_EQ(WithScheme(":8080"), "https://example.org");
}

}  // namespace
}  // namespace lv::cmd
