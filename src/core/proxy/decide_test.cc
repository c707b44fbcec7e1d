/*
 * Table-driven tests for Decide and Bypasses. Each row names a rule, a list and a target, and
 * gives the expected direct flag, deciding entry and basis. Every row also runs through Bypasses,
 * which must agree with that direct flag. Further tests check that every rule in AllRules answers
 * and carries metadata. They also check that unknown rules, missing hosts and non-ASCII input fail
 * with the matching error ids, and which forms the LenientIPv4 and StarMatch helpers accept.
 */
#include "core/proxy/decide.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/proxy/internal.h"

namespace lv::proxy {
namespace {

// One table row. entry is the deciding entry as Decide reports it, which can differ from the
// written list: requests drops blanks, so "exam ple.com" reports "example.com".
struct Case {
  std::string rule;
  std::string list;
  Target target;
  bool direct;
  std::string entry;
  // Points at one of the kBasis constants and is turned into a std::string when the expected
  // Decision is built.
  std::string_view basis;
};

// Label for failure messages; nothing follows the last colon when no port is written.
std::string Name(const Case& c) {
  return c.rule + " | " + c.list + " | " + c.target.scheme + "://" + c.target.host + ":" + c.target.port;
}

// Writes no port, so port-aware readings must use the scheme's default. Go matches
// "example.com:80" for this http target but not for the same host under https.
const Target kHttp{"http", "example.com", ""};
// A subdomain target, for readings where a leading dot or a star must not cover the bare domain.
const Target kWww{"http", "www.example.com", ""};

// clang-format off
const std::vector<Case> kCases = {
    // A whole list of "*": a whole-value rule, an entry rule, and readings with no such meaning.
    {"no_proxy_curl", "*", kHttp, true, "*", kBasisWholeValue},
    {"no_proxy_python", "*", kHttp, true, "*", kBasisWholeValue},
    {"no_proxy_go", "*", kHttp, true, "*", kBasisEntry},
    {"no_proxy_dotnet", "*", kHttp, false, "", kBasisNoEntry},
    {"no_proxy_dotnet_11", "*", kHttp, false, "", kBasisNoEntry},
    {"no_proxy_node_fetch", "*", kHttp, true, "*", kBasisWholeValue},
    {"no_proxy_node_fetch_26_11", "*", kHttp, true, "*", kBasisEntry},
    // localhost with an empty list: Go alone exempts it.
    {"no_proxy_go", "", {"http", "localhost", ""}, true, "", kBasisLocal},
    {"no_proxy_go", "", {"http", "[::ffff:127.0.0.9]", ""}, true, "", kBasisLocal},
    {"no_proxy_go", "", {"http", "LOCALHOST", ""}, false, "", kBasisNoEntry},
    {"no_proxy_curl", "", {"http", "localhost", ""}, false, "", kBasisNoEntry},
    {"non_proxy_hosts", "", {"http", "localhost", ""}, false, "", kBasisNoEntry},
    // ... but the JVM exempts loopback once any list is set.
    {"non_proxy_hosts", "foo.test", {"http", "LOCALHOST", ""}, true, "", kBasisLocal},
    {"non_proxy_hosts", "foo.test", {"http", "[::1]", ""}, true, "", kBasisLocal},
    {"non_proxy_hosts", "foo.test", {"http", "localhost.", ""}, false, "", kBasisNoEntry},
    // A leading dot and the domain itself.
    {"no_proxy_curl", ".example.com", kHttp, true, ".example.com", kBasisEntry},
    {"no_proxy_dotnet", ".example.com", kHttp, true, ".example.com", kBasisEntry},
    {"no_proxy_python", ".example.com", kHttp, true, ".example.com", kBasisEntry},
    {"no_proxy_requests", ".example.com", kHttp, true, ".example.com", kBasisEntry},
    {"no_proxy_requests_2_34", ".example.com", kHttp, true, ".example.com", kBasisEntry},
    {"no_proxy_node_http", ".example.com", kHttp, true, ".example.com", kBasisEntry},
    {"no_proxy_node_http_24_16", ".example.com", kHttp, true, ".example.com", kBasisEntry},
    {"no_proxy_node_fetch_24_14_1", ".example.com", kHttp, true, ".example.com", kBasisEntry},
    {"no_proxy_go", ".example.com", kHttp, false, "", kBasisNoEntry},
    {"no_proxy_go", ".example.com", kWww, true, ".example.com", kBasisEntry},
    {"no_proxy_node_fetch", ".example.com", kHttp, false, "", kBasisNoEntry},
    {"wininet", ".example.com", kHttp, false, "", kBasisNoEntry},
    {"winhttp", ".example.com", kHttp, false, "", kBasisNoEntry},
    {"non_proxy_hosts", ".example.com", kHttp, false, "", kBasisNoEntry},
    {"exceptions_list", ".example.com", kHttp, false, "", kBasisNoEntry},
    // The tail of a label: only the plain suffix of requests up to 2.33 (and Node http's lone dot).
    {"no_proxy_requests", "ample.com", kHttp, true, "ample.com", kBasisEntry},
    {"no_proxy_requests_2_34", "ample.com", kHttp, false, "", kBasisNoEntry},
    {"no_proxy_python", "ample.com", kHttp, false, "", kBasisNoEntry},
    {"no_proxy_curl", "ample.com", kHttp, false, "", kBasisNoEntry},
    {"no_proxy_node_http", ".", kHttp, true, ".", kBasisEntry},
    {"no_proxy_node_http_24_16", ".", kHttp, false, "", kBasisNoEntry},
    // Networks.
    {"no_proxy_curl", "10.0.0.0/8", {"http", "10.1.2.3", ""}, true, "10.0.0.0/8", kBasisEntry},
    {"no_proxy_go", "10.0.0.0/8", {"http", "10.1.2.3", ""}, true, "10.0.0.0/8", kBasisEntry},
    {"no_proxy_requests", "10.0.0.0/8", {"http", "10.1.2.3", ""}, true, "10.0.0.0/8", kBasisEntry},
    {"no_proxy_dotnet_11", "10.0.0.0/8", {"http", "10.1.2.3", ""}, true, "10.0.0.0/8", kBasisEntry},
    {"exceptions_list", "10/8", {"http", "10.1.2.3", ""}, true, "10/8", kBasisEntry},
    {"exceptions_list", "192.168/16", {"http", "192.168.7.1", ""}, true, "192.168/16", kBasisEntry},
    {"no_proxy_dotnet", "10.0.0.0/8", {"http", "10.1.2.3", ""}, false, "", kBasisNoEntry},
    {"no_proxy_python", "10.0.0.0/8", {"http", "10.1.2.3", ""}, false, "", kBasisNoEntry},
    {"no_proxy_dotnet_11", "10.0.0.0/8", {"http", "::ffff:10.9.9.9", ""}, true, "10.0.0.0/8", kBasisEntry},
    {"no_proxy_dotnet_11", "[2001:db8::]:443/32", {"http", "[2001:db8::5]", ""}, true, "[2001:db8::]:443/32", kBasisEntry},
    {"no_proxy_curl", "2001:db8::/32", {"http", "[2001:db8::5]", ""}, true, "2001:db8::/32", kBasisEntry},
    {"no_proxy_curl", "10.1.2.3/33", {"http", "10.1.2.3", ""}, false, "", kBasisNoEntry},
    {"no_proxy_curl", "10.1.2.3/", {"http", "10.1.2.3", ""}, false, "", kBasisNoEntry},
    {"no_proxy_curl", "10.1.2.0/0", {"http", "10.1.2.0", ""}, true, "10.1.2.0/0", kBasisEntry},
    {"no_proxy_go", "::ffff:10.0.0.0/104", {"http", "10.200.0.1", ""}, true, "::ffff:10.0.0.0/104", kBasisEntry},
    {"no_proxy_requests", "10.0.0.0/ +8", {"http", "10.1.2.3", ""}, true, "10.0.0.0/+8", kBasisEntry},
    {"no_proxy_requests", "127.1", {"http", "127.1", ""}, true, "127.1", kBasisEntry},
    {"no_proxy_requests", "127.0.0.0/8", {"http", "127.1", ""}, true, "127.0.0.0/8", kBasisEntry},
    {"no_proxy_node_http", "10.0.0.1 - 10.0.0.9", {"http", "10.0.0.5", ""}, true, "10.0.0.1 - 10.0.0.9", kBasisEntry},
    // Separators: a blank ends curl's list; requests drops blanks; fetch splits at them.
    {"no_proxy_curl", "foo.test example.com", kHttp, false, "", kBasisNoEntry},
    {"no_proxy_curl", "foo.test, example.com", kHttp, true, "example.com", kBasisEntry},
    {"no_proxy_curl", "foo.test,,, example.com", kHttp, true, "example.com", kBasisEntry},
    {"no_proxy_requests", "exam ple.com", kHttp, true, "example.com", kBasisEntry},
    {"no_proxy_node_fetch", "foo.test example.com", kHttp, true, "example.com", kBasisEntry},
    {"no_proxy_python", "foo.test example.com", kHttp, false, "", kBasisNoEntry},
    // Ports.
    {"no_proxy_go", "example.com:80", kHttp, true, "example.com:80", kBasisEntry},
    {"no_proxy_go", "example.com:80", {"https", "example.com", ""}, false, "", kBasisNoEntry},
    {"no_proxy_python", "example.com:8080", {"http", "example.com", "8080"}, true, "example.com:8080", kBasisEntry},
    {"no_proxy_node_http", "example.com:443", {"https", "example.com", ""}, true, "example.com:443", kBasisEntry},
    {"wininet", "example.com:80", kHttp, false, "", kBasisNoEntry},
    {"wininet", "http://example.com:8080", {"http", "example.com", "8080"}, true, "http://example.com:8080", kBasisEntry},
    {"wininet", "https://example.com", kHttp, false, "", kBasisNoEntry},
    // A name followed by "*": fetch matches every host before 24.14.1 and again from 26.11.
    {"no_proxy_node_fetch", "foo.test,*", kHttp, true, "*", kBasisEntry},
    {"no_proxy_node_fetch_24_14_1", "foo.test,*", kHttp, false, "", kBasisNoEntry},
    {"no_proxy_node_fetch_24_14_1", "foo.test,*", {"http", "a.foo.test", ""}, true, "foo.test", kBasisEntry},
    {"no_proxy_node_fetch_26_11", "foo.test,*", kHttp, true, "*", kBasisEntry},
    {"no_proxy_node_fetch_26_8", "[::1]:8080", {"http", "[::1]", "8080"}, true, "[::1]:8080", kBasisEntry},
    {"no_proxy_node_fetch_26_8_2", "example.com.", {"http", "example.com.", ""}, true, "example.com.", kBasisEntry},
    // Windows lists.
    {"wininet", "<LOCAL>", {"http", "intranet", ""}, true, "<LOCAL>", kBasisEntry},
    {"wininet", "<local>", kHttp, false, "", kBasisNoEntry},
    {"wininet", "*.example.*", kWww, true, "*.example.*", kBasisEntry},
    {"winhttp", "foo.test *example.com", kWww, true, "*example.com", kBasisEntry},
    {"winhttp", "*", kWww, true, "*", kBasisEntry},
    {"exceptions_list", "foo.test\n*.example.com", kWww, true, "*.example.com", kBasisEntry},
    // The JVM: untrimmed entries, a star at either end only.
    {"non_proxy_hosts", "*.example.com|foo", kWww, true, "*.example.com", kBasisEntry},
    {"non_proxy_hosts", " example.com", kHttp, false, "", kBasisNoEntry},
    {"non_proxy_hosts", "exa*.com", kHttp, false, "", kBasisNoEntry},
    {"non_proxy_hosts", "*ample*", kHttp, true, "*ample*", kBasisEntry},
    // Case and trailing dots.
    {"no_proxy_curl", "EXAMPLE.COM.", {"http", "WWW.Example.com.", ""}, true, "EXAMPLE.COM.", kBasisEntry},
    {"no_proxy_dotnet", "EXAMPLE.COM", {"http", "Example.Com", ""}, true, "EXAMPLE.COM", kBasisEntry},
    {"no_proxy_python", "EXAMPLE.COM", {"http", "www.Example.Com", ""}, true, "EXAMPLE.COM", kBasisEntry},
    // Non-ASCII is read by the rules that are not ASCII-only.
    {"no_proxy_curl", "bücher.example", {"http", "bücher.example", ""}, true, "bücher.example", kBasisEntry},
    {"winhttp", "bücher.example", {"http", "bücher.example", ""}, true, "bücher.example", kBasisEntry},
};
// clang-format on

TEST(Decide, EachRuleReadsItsOwnWay) {
  for (const auto& c : kCases) {
    auto d = Decide(Rule(c.rule), c.list, c.target);
    // ASSERT ends the whole loop at the first row Decide rejects, so later rows go unchecked until
    // that row passes.
    ASSERT_TRUE(d.has_value()) << Name(c) << ": " << d.error().Text();
    // Compares direct, entry and basis in one go through Decision's defaulted equality.
    EXPECT_EQ(*d, (Decision{c.direct, c.entry, std::string(c.basis)})) << Name(c);
    // Bypasses must return exactly the row's direct flag, so it is checked against the same
    // expectation.
    auto b = Bypasses(Rule(c.rule), c.list, c.target);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(*b, c.direct) << Name(c);
  }
}

TEST(Decide, EveryRuleAnswers) {
  for (const auto& rule : AllRules()) {
    // Every rule must accept a plain ASCII list against a plain ASCII host without error.
    EXPECT_TRUE(Decide(rule, "example.com", kHttp).has_value()) << rule.String();
    // Each rule must also carry a non-empty meaning text.
    EXPECT_FALSE(rule.Meaning().empty()) << rule.String();
  }
  // Pins the no_proxy rules at fourteen, ending with the newest fetch reading. This matches the
  // fourteen no_proxy rows of the reader table in decide.cc and its order, so adding such a rule
  // means changing these checks.
  EXPECT_EQ(NoProxyRules().size(), 14u);
  EXPECT_EQ(NoProxyRules().back().String(), "no_proxy_node_fetch_26_11");
  // Rule metadata: node http's reading applies only under this environment setting, and wininet
  // names no program.
  EXPECT_EQ(Rule("no_proxy_node_http").Condition(), "NODE_USE_ENV_PROXY=1");
  EXPECT_TRUE(Rule("wininet").Program().empty());
}

TEST(Decide, Errors) {
  auto unknown = Decide(Rule("no_proxy_lynx"), "x", kHttp);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_TRUE(Is(unknown.error(), kErrUnknownRule));
  // The error text is the id's text, a colon and the quoted rule name, as Decide formats it.
  EXPECT_EQ(unknown.error().Text(), std::string(kErrUnknownRule.text) + ": \"no_proxy_lynx\"");

  // An empty host and bare brackets fail alike, because Decide tests the host after normalising.
  for (const auto& host : {"", "[]"}) {
    auto none = Decide(Rule("no_proxy_curl"), "x", Target{"http", host, ""});
    ASSERT_FALSE(none.has_value()) << host;
    EXPECT_TRUE(Is(none.error(), kErrNoTarget)) << host;
  }

  for (const auto& rule : AllRules()) {
    auto d = Decide(rule, "bücher.example", kHttp);
    // Predicts ASCII-only rules from their names: every no_proxy rule except curl and the two
    // dotnet ones, and no Windows or JVM rule. It must stay in step with the ascii_only column of
    // the reader table.
    bool ascii_only = rule.String() != "no_proxy_curl" && rule.String().find("dotnet") == std::string::npos &&
                      rule.String().find("no_proxy") == 0;
    // A non-ASCII list against an ASCII host fails exactly the ASCII-only rules, and always with
    // kErrNotAscii.
    EXPECT_EQ(!d.has_value(), ascii_only) << rule.String();
    if (!d) {
      EXPECT_TRUE(Is(d.error(), kErrNotAscii));
    }
  }
  // A control byte in the host fails an ASCII-only rule, while a tab inside the list is accepted.
  EXPECT_FALSE(Decide(Rule("no_proxy_go"), "x", Target{"http", "a\x01", ""}).has_value());
  EXPECT_TRUE(Decide(Rule("no_proxy_go"), "a\tb", kHttp).has_value());
}

// Fewer than four parts let the last part fill the remaining bytes: "127.1" gives 0x7f000001, and
// "1.2.65535" puts 65535 in the low two bytes. A 0x prefix reads hex and a leading 0 reads octal,
// so "010" is 8.
TEST(Helpers, LenientIPv4) {
  using internal::LenientIPv4;
  EXPECT_EQ(LenientIPv4("127.1"), 0x7f000001u);
  EXPECT_EQ(LenientIPv4("10"), 10u);
  EXPECT_EQ(LenientIPv4("0x7f.0.0.1"), 0x7f000001u);
  EXPECT_EQ(LenientIPv4("010.0.0.1"), 0x08000001u);
  EXPECT_EQ(LenientIPv4("1.2.65535"), 0x0102ffffu);
  EXPECT_EQ(LenientIPv4("4294967295"), 0xffffffffu);
  // Rejected forms include empty parts, hex without digits, an 8 in an octal part, five parts, and
  // a part too big for its place. Examples of the last are 256 as the first of two parts and 65536
  // as the last of three. Signs, underscores, values past 32 bits and a trailing dot are also
  // rejected.
  for (const auto* bad :
       {"", "1..2", "0x", "08", "1.2.3.4.5", "256.1", "1.2.65536", "+1", "1_0", "4294967296", "1.2.3.4."}) {
    EXPECT_FALSE(LenientIPv4(bad).has_value()) << bad;
  }
}

// A star matches any run, including none, so "a**" matches "a". Case matters, and the whole text
// must be covered: "abc" fails on "abcd". Literal text must still line up, so "*.example.com" does
// not match the bare "example.com".
TEST(Helpers, StarMatch) {
  using internal::StarMatch;
  EXPECT_TRUE(StarMatch("*", ""));
  EXPECT_TRUE(StarMatch("*.example.*", "www.example.com"));
  EXPECT_TRUE(StarMatch("a**", "a"));
  EXPECT_TRUE(StarMatch("*b*b", "abxbb"));
  EXPECT_FALSE(StarMatch("*.example.com", "example.com"));
  EXPECT_FALSE(StarMatch("abc", "abcd"));
  EXPECT_FALSE(StarMatch("A", "a"));
}

}  // namespace
}  // namespace lv::proxy
