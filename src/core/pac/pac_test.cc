#include <gtest/gtest.h>

#include "core/pac/helpers.h"
#include "core/pac/result.h"

namespace lv::pac {
namespace {

using std::chrono::days;
using std::chrono::seconds;

// 2024-03-04 was a Monday.
Ports At(int year, unsigned month, unsigned day, int hour, int minute, int second,
         seconds offset = seconds(0)) {
  auto d = std::chrono::sys_days(std::chrono::year(year) / month / day);
  Moment m{d + std::chrono::hours(hour) + std::chrono::minutes(minute) + seconds(second), offset};
  Ports p;
  p.now = [m] { return m; };
  return p;
}

TEST(Names, Helpers) {
  EXPECT_TRUE(DNSDomainIs("www.example.com", ".example.com"));
  EXPECT_FALSE(DNSDomainIs("example.com", ".example.com"));
  EXPECT_FALSE(DNSDomainIs("www.Example.com", ".example.com"));
  EXPECT_TRUE(LocalHostOrDomainIs("www", "www.example.com"));
  EXPECT_TRUE(LocalHostOrDomainIs("www.example.com", "www.example.com"));
  EXPECT_FALSE(LocalHostOrDomainIs("www.example.org", "www.example.com"));
  EXPECT_FALSE(LocalHostOrDomainIs("ww", "www.example.com"));
  EXPECT_TRUE(IsPlainHostName("intranet"));
  EXPECT_FALSE(IsPlainHostName("a.b"));
  EXPECT_EQ(DNSDomainLevels("a.b.c"), 2);
  EXPECT_EQ(DNSDomainLevels("a"), 0);
}

TEST(ShExpMatch, Patterns) {
  struct Case {
    std::string text, pattern;
    bool match;
  };
  const std::vector<Case> cases = {
      {"www.example.com", "*.com", true},
      {"example.org", "*.com", false},
      {"ad", "[abc]d", true},
      {"dd", "[abc]d", false},
      {"!x", "[!a]x", true},
      {"bx", "[!a]x", false},
      {"bx", "[^a]x", true},
      {"ax", "[^a]x", false},
      {"[", "[", true},
      {"[ab", "[ab", true},
      {"a", "[ab", false},
      {"]", "[]a]", true},
      {"m", "[a-z]", true},
      {"-", "[a-]", true},
      {"abc", "a?c", true},
      {"abc", "a*", true},
      {"a", "a**", true},
      {"abcbxd", "*b?d", true},
      {"Abc", "abc", false},
      {"bücher", "b?cher", true},
      {"", "*", true},
      {"abc", "*x*", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShExpMatchUntil(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
  int asked = 0;
  auto stop = [&] {
    ++asked;
    return true;
  };
  EXPECT_FALSE(ShExpMatchUntil(std::string(3000, 'a'), "*b*b*b*b", stop).has_value());
  EXPECT_EQ(asked, 1);
}

TEST(Resolver, Helpers) {
  Ports p;
  int lookups = 0;
  p.resolve = [&](std::string_view host) -> lv::Result<std::vector<std::string>> {
    ++lookups;
    if (host == "both.example") return std::vector<std::string>{"2001:db8::1", "junk", "192.0.2.7"};
    if (host == "six.example") return std::vector<std::string>{"2001:DB8::2"};
    return Fail("no such name");
  };
  EXPECT_EQ(DNSResolve(p, "10.0.0.1"), "10.0.0.1");
  EXPECT_EQ(lookups, 0);
  EXPECT_EQ(DNSResolve(p, "both.example"), "192.0.2.7");
  EXPECT_EQ(DNSResolve(p, "six.example"), "2001:db8::2");
  EXPECT_FALSE(DNSResolve(p, "absent.example"));
  EXPECT_FALSE(IsResolvable(p, "absent.example"));
  EXPECT_FALSE(DNSResolve(Ports{}, "both.example"));
  EXPECT_TRUE(IsInNet(p, "both.example", "192.0.2.0", "255.255.255.0"));
  EXPECT_TRUE(IsInNet(p, "10.1.2.3", "10.0.2.0", "255.0.255.0"));  // the mask need not be contiguous
  EXPECT_FALSE(IsInNet(p, "six.example", "0.0.0.0", "0.0.0.0"));
  EXPECT_FALSE(IsInNet(p, "10.1.2.3", "10.0.0.0", "255.0.0"));

  EXPECT_EQ(MyIPAddress(Ports{}), std::make_pair(std::string("127.0.0.1"), false));
  p.local_address = [] { return lv::Result<std::string>("0:0::5"); };
  EXPECT_EQ(MyIPAddress(p), std::make_pair(std::string("::5"), true));
  p.local_address = [] { return lv::Result<std::string>("not an address"); };
  EXPECT_FALSE(MyIPAddress(p).second);
}

TEST(TimeHelpers, Windows) {
  struct Case {
    Ports at;
    std::optional<bool> (*helper)(const Ports&, std::vector<Argument>);
    std::vector<Argument> args;
    std::optional<bool> want;
  };
  const seconds plus2(2 * 3600);
  const std::vector<Case> cases = {
      {At(2024, 3, 4, 17, 0, 0), TimeRange, {Number(9), Number(17)}, true},
      {At(2024, 3, 4, 17, 0, 1), TimeRange, {Number(9), Number(17)}, false},
      {At(2024, 3, 4, 22, 0, 0), TimeRange, {Number(22), Number(6)}, true},
      {At(2024, 3, 4, 6, 0, 0), TimeRange, {Number(22), Number(6)}, true},
      {At(2024, 3, 4, 23, 0, 0), TimeRange, {Number(22), Number(6)}, false},
      {At(2024, 3, 4, 9, 59, 59), TimeRange, {Number(9)}, true},
      {At(2024, 3, 4, 10, 0, 0), TimeRange, {Number(9)}, false},
      {At(2024, 3, 4, 8, 30, 0), TimeRange, {Number(8), Number(30), Number(8), Number(31)}, true},
      {At(2024, 3, 4, 8, 30, 5),
       TimeRange,
       {Number(8), Number(30), Number(5), Number(8), Number(30), Number(5)},
       true},
      {At(2024, 3, 4, 23, 30, 0, plus2), TimeRange, {Number(1), Text("gmt")}, false},
      {At(2024, 3, 4, 23, 30, 0, plus2), TimeRange, {Number(1)}, true},  // 01:30 the next day locally
      {At(2024, 3, 4, 9, 0, 0), TimeRange, {Number(1), Number(2), Number(3)}, std::nullopt},
      {At(2024, 3, 4, 9, 0, 0), TimeRange, {Text("9")}, std::nullopt},
      {At(2024, 3, 4, 12, 0, 0), WeekdayRange, {Text("MON"), Text("FRI"), Text("GMT")}, true},
      {At(2024, 3, 3, 23, 0, 0, plus2), WeekdayRange, {Text("mon"), Text("GMT")}, false},  // Sunday in UTC
      {At(2024, 3, 3, 23, 0, 0, plus2), WeekdayRange, {Text("mon")}, true},
      {At(2024, 3, 6, 12, 0, 0), WeekdayRange, {Text("FRI"), Text("MON")}, false},  // no wrap
      {At(2024, 3, 8, 12, 0, 0), WeekdayRange, {Text("FRI"), Text("MON")}, true},
      {At(2024, 3, 4, 12, 0, 0), WeekdayRange, {Text("MONDAY")}, std::nullopt},
      {At(2024, 3, 4, 12, 0, 0), WeekdayRange, {}, std::nullopt},
      {At(2024, 12, 31, 23, 59, 59), DateRange, {Text("DEC")}, true},
      {At(2024, 12, 31, 23, 0, 0, plus2), DateRange, {Text("JAN")}, true},  // the new year locally
      {At(2024, 12, 31, 23, 0, 0, plus2), DateRange, {Number(2025)}, true},
      {At(2024, 12, 31, 23, 0, 0, plus2), DateRange, {Number(2025), Text("GMT")}, false},
      {At(2024, 3, 31, 12, 0, 0), DateRange, {Number(31)}, true},
      {At(2024, 4, 1, 12, 0, 0), DateRange, {Number(28), Number(31)}, false},
      {At(2024, 2, 15, 12, 0, 0), DateRange, {Text("NOV"), Text("FEB")}, true},
      {At(2024, 1, 15, 12, 0, 0), DateRange, {Text("NOV"), Text("FEB")}, false},  // no wrap
      {At(2024, 6, 1, 0, 0, 0), DateRange, {Number(2023), Number(2025)}, true},
      {At(2024, 6, 1, 0, 0, 0), DateRange, {Number(1), Number(2000)}, std::nullopt},
      {At(2024, 6, 1, 0, 0, 0), DateRange, {Text("JUNE")}, std::nullopt},
      {At(2024, 1, 2, 0, 0, 0), DateRange, {Text("DEC"), Number(2023), Text("JAN"), Number(2024)}, true},
      {At(2024, 12, 31, 0, 0, 0), DateRange, {Number(30), Text("DEC"), Number(2), Text("JAN")}, false},
      {At(2024, 12, 31, 0, 0, 0), DateRange, {Number(30), Text("DEC"), Number(31), Text("DEC")}, true},
      {At(2024, 2, 29, 0, 0, 0),
       DateRange,
       {Number(28), Text("FEB"), Number(2024), Number(1), Text("MAR"), Number(2024)},
       true},
      {At(2024, 3, 2, 0, 0, 0),
       DateRange,
       {Number(28), Text("FEB"), Number(2024), Number(1), Text("MAR"), Number(2024)},
       false},
      {At(2024, 3, 2, 0, 0, 0), DateRange, {Number(1), Number(2), Number(3)}, std::nullopt},
      {Ports{}, DateRange, {Text("JAN")}, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].helper(cases[i].at, cases[i].args), cases[i].want) << "case " << i;
  }
}

TEST(ParseDirectives, Grammar) {
  auto d = ParseDirectives("PROXY gw.example:8080; ;  direct ;socks5  s:1080 ; PROXY ; HTTPS a b;bogus x");
  const std::vector<Directive> want = {
      {"PROXY", "gw.example:8080", true},
      {"DIRECT", "", true},
      {"SOCKS5", "s:1080", true},
      {"PROXY", "", true},
      {"HTTPS", "a b", true},
      {"BOGUS", "x", false},
  };
  EXPECT_EQ(d, want);
  const std::vector<bool> usable = {true, true, true, false, false, false};
  for (std::size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i].Usable(), usable[i]) << i;
  EXPECT_FALSE((Directive{"DIRECT", "x:1", true}.Usable()));
  EXPECT_TRUE(ParseDirectives("  ;; ").empty());
}

}  // namespace
}  // namespace lv::pac
