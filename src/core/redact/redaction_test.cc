#include "core/redact/redaction.h"

#include <gtest/gtest.h>

namespace lv::redact {
namespace {

Redaction Masking(std::vector<Sensitive> names) {
  return New(Mode::kNames, std::move(names));
}

Redaction TargetAndResolver() {
  return Masking({{"host", "example.org", {}}, {"resolver", "10.0.0.53", {}}});
}

enum class Op { kText, kAuthority };

struct Step {
  Op op;
  std::string_view in, want;
};

void Apply(Redaction& r, std::span<const Step> steps) {
  for (const auto& s : steps) {
    auto got = s.op == Op::kText ? r.Text(s.in) : r.Authority(s.in);
    EXPECT_EQ(got, s.want) << s.in;
  }
}

TEST(Redaction, SameHostSamePseudonymEverywhere) {
  auto r = TargetAndResolver();
  const Step steps[] = {
      {Op::kText, "cannot reach example.org from here", "cannot reach [host-1] from here"},
      {Op::kText, "GET https://example.org:443/x", "GET https://[host-1]:443/x"},
      {Op::kAuthority, "example.org:8080", "[host-1]:8080"},
      {Op::kText, "asked 10.0.0.53 about example.org", "asked [resolver-1] about [host-1]"},
      {Op::kText, "via http://proxy.corp:3128/", "via http://[host-2]:3128/"},
      {Op::kAuthority, "proxy.corp:3128", "[host-2]:3128"},
      {Op::kText, "sub.example.org.", "sub.[host-1]."},
      {Op::kText, "notexample.org", "notexample.org"},
      {Op::kText, "", ""},
  };
  Apply(r, steps);
}

TEST(Redaction, IPv6LiteralKeepsBracketsAndPort) {
  auto r = Masking({});
  const Step steps[] = {
      {Op::kText, "dialing https://[2001:db8::1]:8443/ failed", "dialing https://[[host-1]]:8443/ failed"},
      {Op::kAuthority, "[2001:db8::1]:3128", "[[host-1]]:3128"},
      {Op::kAuthority, "[2001:db8::2]", "[[host-2]]"},
  };
  Apply(r, steps);
}

// The target's own IPv6 address is one host: written bare in a sentence, bracketed with a port in a
// URL or an endpoint, and in the shown target.
TEST(Redaction, IPv6TargetHasOnePseudonym) {
  auto r = New(Mode::kNames, {{"host", "::1", {}}});
  EXPECT_EQ(r.Target("https://[::1]:9/").text, "https://[[host-1]]:9/");
  const Step steps[] = {
      {Op::kText, "connected to ::1 on port 9", "connected to [host-1] on port 9"},
      {Op::kAuthority, "[::1]:9", "[[host-1]]:9"},
      {Op::kText, "https://[::1]:9/ refused", "https://[[host-1]]:9/ refused"},
      // A longer address that ends the same way is another host.
      {Op::kText, "fe80::1 and 2001:db8::1 are not ::1", "fe80::1 and 2001:db8::1 are not [host-1]"},
  };
  Apply(r, steps);
}

TEST(Redaction, UserInfoIsRedactedWhetherOrNotNamesAre) {
  Redaction off;
  auto on = TargetAndResolver();
  const std::string_view in = "proxy https://bob:pw@example.org/ refused";
  EXPECT_EQ(off.Text(in), "proxy https://[redacted]@example.org/ refused");
  EXPECT_EQ(on.Text(in), "proxy https://[redacted]@[host-1]/ refused");
  EXPECT_EQ(off.Authority("example.org:80"), "example.org:80");
}

TEST(Redaction, MaskingAgainChangesNothing) {
  // Names that also occur inside pseudonyms or the redaction marker.
  auto r = Masking({{"host", "host", {}}, {"resolver", "redacted", {}}, {"host", "host-1", {}}});
  const std::string_view inputs[] = {
      "host answered",
      "https://host:8443/a?token=x and redacted",
      "https://u:p@other.example/",
      "[host-9] is not ours, host-1 is",
  };
  for (auto in : inputs) {
    auto once = r.Text(in);
    EXPECT_EQ(r.Text(once), once) << in;
  }
  EXPECT_EQ(r.Text("host and [host-1]"), "[host-1] and [host-1]");
  EXPECT_EQ(r.Text("[redacted] redacted"), "[redacted] [resolver-1]");
}

TEST(Redaction, LongestNameFirstThenGivenOrder) {
  auto r = Masking({{"host", "", {}}, {"host", "abc", {}}, {"host", "xyz", {}}, {"resolver", "ns.abc", {}}});
  EXPECT_EQ(r.Text("xyz abc ns.abc"), "[host-2] [host-1] [resolver-1]");
}

TEST(Redaction, Target) {
  struct Case {
    Mode mode;
    std::string_view raw, shown;
    bool reduced;
  };
  const Case cases[] = {
      {Mode::kCredentialsOnly, "https://example.org/a/b?x=1&token=2",
       "https://example.org/[redacted]?x=[redacted]&token=[redacted]", true},
      {Mode::kCredentialsOnly, "https://example.org/", "https://example.org/", false},
      {Mode::kCredentialsOnly, "https://example.org", "https://example.org", false},
      {Mode::kCredentialsOnly, "http://u:p@example.org:8080/", "http://[redacted]@example.org:8080/", true},
      {Mode::kCredentialsOnly, "https://example.org/#top", "https://example.org/", true},
      {Mode::kCredentialsOnly, "https://[::1]:8443", "https://[::1]:8443", false},
      {Mode::kCredentialsOnly, "https:///x", "[redacted]", true},
      {Mode::kCredentialsOnly, "not a url", "[redacted]", true},
      {Mode::kNames, "https://example.org/path?q=1", "https://[host-1]/[redacted]?q=[redacted]", true},
      {Mode::kNames, "https://[::1]:8443/", "https://[[host-1]]:8443/", false},
  };
  for (const auto& c : cases) {
    auto r = New(c.mode, {{"host", "example.org", {}}});
    auto got = r.Target(c.raw);
    EXPECT_EQ(got.text, c.shown) << c.raw;
    EXPECT_EQ(got.reduced, c.reduced) << c.raw;
  }
}

TEST(Redaction, SettingValue) {
  struct Case {
    Mode mode;
    std::string_view name, value, shown;
    bool carried;
  };
  const Case cases[] = {
      {Mode::kCredentialsOnly, "HTTPS_PROXY", "http://u:p@proxy:8080", "http://[redacted]@proxy:8080", true},
      {Mode::kCredentialsOnly, "PIP_PASSWORD", "hunter2", "[redacted]", true},
      {Mode::kCredentialsOnly, "NO_PROXY", "localhost,.corp", "localhost,.corp", false},
      {Mode::kCredentialsOnly, "PIP_PASSWORD", "", "", false},
      {Mode::kCredentialsOnly, "JAVA_TOOL_OPTIONS", "-Djavax.net.ssl.trustStorePassword=changeit",
       "-Djavax.net.ssl.trustStorePassword=[redacted]", true},
      // User information without a scheme, without "//", holding a space: all of it carried.
      {Mode::kCredentialsOnly, "HTTPS_PROXY", "user:pw@proxy:8080", "[redacted]@proxy:8080", true},
      {Mode::kCredentialsOnly, "https_proxy", "//user:pw@proxy:8080", "//[redacted]@proxy:8080", true},
      {Mode::kCredentialsOnly, "HTTP_PROXY", "us er:p ss@proxy:8080", "[redacted]@proxy:8080", true},
      {Mode::kNames, "HTTPS_PROXY", "user:pw@proxy:8080", "[redacted]@proxy:8080", true},
      {Mode::kCredentialsOnly, "SSL_CERT_FILE", "/home/a@b/ca.pem", "/home/a@b/ca.pem", false},
      // A password may hold "/", "?" and "#" unencoded; none of it is taken for the host.
      {Mode::kCredentialsOnly, "HTTPS_PROXY", "http://user:ab/cdef@127.0.0.1:3128",
       "http://[redacted]@127.0.0.1:3128", true},
      {Mode::kCredentialsOnly, "HTTPS_PROXY", "http://user:ab#cd?ef@127.0.0.1:3128/",
       "http://[redacted]@127.0.0.1:3128/", true},
      {Mode::kCredentialsOnly, "HTTPS_PROXY", "user:ab/cd@127.0.0.1:3128", "[redacted]@127.0.0.1:3128", true},
      // A list is masked entry by entry: the entries beside a credential stay.
      {Mode::kCredentialsOnly, "NO_PROXY", "http://user:pw@x.test,internal.test,.corp",
       "http://[redacted]@x.test,internal.test,.corp", true},
      {Mode::kCredentialsOnly, "NO_PROXY", "internal.test,user:pw@x.test,.corp",
       "internal.test,[redacted]@x.test,.corp", true},
      {Mode::kNames, "NO_PROXY", "http://user:pw@x.test,internal.test,.corp",
       "http://[redacted]@[host-1],internal.test,.corp", true},
      {Mode::kCredentialsOnly, "no_proxy", "internal.test;//u:p@x.test:8080;.corp",
       "internal.test;//[redacted]@x.test:8080;.corp", true},
      // Name masking changes what is shown but is not a credential.
      {Mode::kNames, "HTTPS_PROXY", "http://proxy.corp:3128", "http://[host-1]:3128", false},
  };
  for (const auto& c : cases) {
    auto r = New(c.mode, {});
    auto got = r.SettingValue(c.name, c.value);
    EXPECT_EQ(got.value, c.shown) << c.name << "=" << c.value;
    EXPECT_EQ(got.carried_credentials, c.carried) << c.name << "=" << c.value;
  }
}

TEST(Redaction, CommandKeepsPlaceholders) {
  struct Case {
    std::string_view command;
    std::vector<std::string> placeholders;
    std::string_view want;
  };
  const Case cases[] = {
      {"keytool -import -storepass <PASSWORD> -file <CERT>",
       {"<CERT>", "<PASSWORD>"},
       "keytool -import -storepass <PASSWORD> -file <CERT>"},
      {"tool --password=<PASSWORD> --cert=<CERT>",
       {"<PASSWORD>", "<CERT>"},
       "tool --password=<PASSWORD> --cert=<CERT>"},
      {"tool --password=x <CERT> https://example.org/",
       {"<CERT>"},
       "tool --password=[redacted] <CERT> https://[host-1]/"},
      // On a tie the placeholder listed first wins; what follows it is masked.
      {"a <X>example.org", {"<X>", "<X>example.org"}, "a <X>[host-1]"},
      {"a <X>example.org", {"<X>example.org", "<X>"}, "a <X>example.org"},
      {"--token=abc", {""}, "--token=[redacted]"},
      {"", {"<X>"}, ""},
  };
  for (const auto& c : cases) {
    auto r = Masking({{"host", "example.org", {}}});
    EXPECT_EQ(r.Command(c.command, c.placeholders), c.want) << c.command;
  }
}

}  // namespace
}  // namespace lv::redact
