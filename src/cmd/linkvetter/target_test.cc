#include "cmd/linkvetter/target.h"

#include <gtest/gtest.h>

#include "adapter/dial/zone.h"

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
      {"https://:8080/",
       R"("https://:8080/" has a port but no host name. Give one like https://example.org:8080)"},
      {"https://h:0/", R"("https://h:0/" asks for port 0, and a port is a number from 1 to 65535)"},
      {"https://h:65536/",
       R"("https://h:65536/" asks for port 65536, and a port is a number from 1 to 65535)"},
      {"https://h:x/",
       R"("https://h:x/" is not a URL linkvetter can read: invalid port ":x" after host. Give one like )"
       "https://example.org"},
      // Host and port are split at one colon, and a bare IPv6 address is no target.
      {"https://::1/",
       R"("https://::1/" holds more than one ":" in its host, which only an IPv6 address in square brackets may )"
       R"(do. Write the address in brackets with any port after them, for example "https://[::1]/")"},
      {"https://a:b:c/",
       R"("https://a:b:c/" holds more than one ":" in its host, which only an IPv6 address in square brackets may )"
       "do. Write the address in brackets with any port after them, for example https://example.org"},
      {"https://[a.b]/",
       R"("https://[a.b]/" puts "a.b" in square brackets, which hold only an IPv6 address. Give one like )"
       "https://[2001:db8::1]/"},
      // A zone stands after an IPv6 address only, and is never empty.
      {"https://[192.0.2.1%25eth0]/",
       R"("https://[192.0.2.1%25eth0]/" puts "192.0.2.1%eth0" in square brackets, which hold only an IPv6 )"
       "address. Give one like https://[2001:db8::1]/"},
      {"https://[fe80::1%]/",
       R"("https://[fe80::1%]/" is not a URL linkvetter can read: invalid IPv6 address "[fe80::1%]" in host. )"
       "Give one like https://example.org"},
      {"https://[fe80::1%25]/",
       R"("https://[fe80::1%25]/" is not a URL linkvetter can read: invalid IPv6 address "[fe80::1%25]" in )"
       "host. Give one like https://example.org"},
      // An escape of what no host holds is refused as the raw character is.
      {"https://a b.invalid/",
       R"("https://a b.invalid/" is not a URL linkvetter can read: invalid character " " in host name. Give one )"
       "like https://example.org"},
      {"https://h%20x.invalid/",
       R"("https://h%20x.invalid/" is not a URL linkvetter can read: the escape "%20" in the host stands for " ", )"
       "which a host name cannot hold. Give one like https://example.org"},
      {"https://h%40x.invalid/",
       R"("https://h%40x.invalid/" is not a URL linkvetter can read: the escape "%40" in the host stands for "@", )"
       "which a host name cannot hold. Give one like https://example.org"},
      {"https://h%2Fx.invalid/",
       R"("https://h%2Fx.invalid/" is not a URL linkvetter can read: the escape "%2F" in the host stands for "/", )"
       "which a host name cannot hold. Give one like https://example.org"},
  };
  for (const auto& c : cases) {
    auto got = ReadTarget(c.raw);
    ASSERT_FALSE(got) << c.raw;
    EXPECT_EQ(got.error().code.Int(), 2);
    EXPECT_EQ(got.error().message, c.want);
  }
  auto long_label = ReadTarget("https://" + label64 + ".example/");
  ASSERT_FALSE(long_label);
  EXPECT_TRUE(
      long_label.error().message.starts_with("\"https://" + label64 + ".example/\" cannot be asked about: "))
      << long_label.error().message;
}

TEST(ReadTarget, FormsAndPorts) {
  auto t = ReadTarget("HTTPS://Example.ORG:/Path");
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_EQ(t->typed.scheme, "https");
  EXPECT_EQ(t->typed.Hostname(), "example.org");
  EXPECT_EQ(PortOf(t->wire), 443);  // an empty port means the scheme's own
  EXPECT_EQ(t->typed.path, "/Path");

  auto u = ReadTarget(
      "https://B\xc3\xbc"
      "cher.example:8443/");
  ASSERT_TRUE(u) << u.error().message;
  EXPECT_EQ(u->typed.Hostname(),
            "b\xc3\xbc"
            "cher.example");
  EXPECT_EQ(u->wire.Hostname(), "xn--bcher-kva.example");
  EXPECT_EQ(u->wire.Port(), "8443");
  EXPECT_EQ(PortOf(u->wire), 8443);

  auto v6 = ReadTarget("http://[2001:DB8::1]/");
  ASSERT_TRUE(v6) << v6.error().message;
  EXPECT_TRUE(Addressed(v6->wire));
  EXPECT_EQ(PortOf(v6->wire), 80);
  EXPECT_FALSE(Addressed(u->wire));
}

TEST(ReadTarget, EscapesKeepTheirParts) {
  // The wire host is what DNS is asked; user information never moves into it.
  struct Case {
    std::string raw, wire_host, shown_again;
  } cases[] = {
      {"https://user:p%23ss@h.invalid/", "h.invalid", "https://user:p%23ss@h.invalid/"},
      {"https://us%2Fer:pw@h.invalid/", "h.invalid", "https://us%2Fer:pw@h.invalid/"},
      {"https://h%2Dx.invalid:8443/", "h-x.invalid", "https://h-x.invalid:8443/"},
      {"https://[::1]:9/", "::1", "https://[::1]:9/"},
  };
  for (const auto& c : cases) {
    auto t = ReadTarget(c.raw);
    ASSERT_TRUE(t) << c.raw << ": " << t.error().message;
    EXPECT_EQ(t->wire.Hostname(), c.wire_host) << c.raw;
    EXPECT_EQ(t->typed.String(), c.shown_again) << c.raw;
  }
}

// The zone is written "%25" as the standard has it, or "%" as curl also reads it; either way it keeps
// its case, shows in the target, and stays out of the name a certificate is checked against.
TEST(ReadTarget, ZonedAddresses) {
  struct Case {
    std::string raw, wire_host, shown_again;
  } cases[] = {
      {"https://[fe80::1%25eth0]:8443/", "fe80::1%eth0", "https://[fe80::1%25eth0]:8443/"},
      {"https://[FE80::1%Eth0]/x", "fe80::1%Eth0", "https://[fe80::1%25Eth0]/x"},
      {"http://[fe80::1%251]/", "fe80::1%1", "http://[fe80::1%251]/"},
      {"http://[fe80::1%2x]/", "fe80::1%2x", "http://[fe80::1%252x]/"},
  };
  for (const auto& c : cases) {
    auto t = ReadTarget(c.raw);
    ASSERT_TRUE(t) << c.raw << ": " << t.error().message;
    EXPECT_EQ(t->wire.Hostname(), c.wire_host) << c.raw;
    EXPECT_EQ(t->typed.String(), c.shown_again) << c.raw;
    EXPECT_TRUE(Addressed(t->wire)) << c.raw;
    EXPECT_EQ(HostWithoutZone(t->wire), c.wire_host.substr(0, c.wire_host.find('%'))) << c.raw;
  }
}

TEST(ZoneRefusal, OnlyAZoneNoInterfaceAnswersToIsRefused) {
  auto target = ReadTarget("https://[fe80::1%25eth9]/");
  ASSERT_TRUE(target);
  std::vector<std::string> asked;
  auto answering = [&asked](Result<unsigned> answer) {
    return [&asked, answer](const std::string& zone) {
      asked.push_back(zone);
      return answer;
    };
  };
  EXPECT_FALSE(ZoneRefusal("raw", target->wire, answering(3u)));
  EXPECT_FALSE(ZoneRefusal("raw", target->wire, nullptr));  // no way to ask: the connection tells
  EXPECT_FALSE(ZoneRefusal("https://[::1]/", ReadTarget("https://[::1]/")->wire, answering(3u)));
  EXPECT_EQ(asked, std::vector<std::string>{"eth9"});

  auto none = ZoneRefusal("https://[fe80::1%eth9]/", target->wire,
                          answering(Fail(Error::Of(dial::kErrNoSuchZone, "no interface"))));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->code.Int(), 2);
  EXPECT_EQ(
      none->message,
      R"("https://[fe80::1%eth9]/" names the zone "eth9" after its IPv6 address, and no network interface of this machine has that name or number. Write the zone as the name or the index of the interface the address is reached through, for example https://[fe80::1%25eth0]/)");
  auto unasked =
      ZoneRefusal("https://[fe80::1%eth9]/", target->wire, answering(Fail("iphlpapi.dll is missing")));
  ASSERT_TRUE(unasked);
  EXPECT_EQ(unasked->code.Int(), 1);
  EXPECT_TRUE(
      unasked->message.ends_with("could not be asked which interface that is: iphlpapi.dll is missing"))
      << unasked->message;
}

TEST(Helpers, HostAndPortAndScheme) {
  EXPECT_TRUE(ReadAsHostAndPort("host:8080"));
  EXPECT_TRUE(ReadAsHostAndPort("host:"));
  EXPECT_TRUE(ReadAsHostAndPort("host"));
  EXPECT_FALSE(ReadAsHostAndPort("ftp://x"));
  EXPECT_TRUE(ReadAsHostAndPort("alice:pw@10.0.0.1:8080"));  // a user name, not a scheme
  EXPECT_FALSE(ReadAsHostAndPort("ftp://u:p@x"));
  EXPECT_FALSE(ReadAsHostAndPort("mailto:x/y@z"));
  EXPECT_EQ(WithScheme("//host/a"), "https://host/a");
  EXPECT_EQ(WithScheme(":8080"), "https://example.org");
}

}  // namespace
}  // namespace lv::cmd
