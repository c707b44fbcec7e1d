#include "adapter/pac/sandbox.h"

#include <gtest/gtest.h>

#include <thread>

namespace lv::pac {
namespace {

using namespace std::chrono_literals;

wire::Record Script(const std::string& body, Sandbox s = LiveSandbox()) {
  return s.Evaluate(Context(), "function FindProxyForURL(url, host) {\n" + body + "\n}", "http://h.example/",
                    "h.example");
}

TEST(Sandbox, AnswersAndTheirLimits) {
  struct Case {
    const char* body;
    const char* outcome;
    const char* raw;
    const char* detail;
  };
  // clang-format off
  const Case cases[] = {
    {"return 'PROXY p.example:8080; DIRECT';", "answered", "PROXY p.example:8080; DIRECT", ""},
    {"return undefined;", "no_answer", "", "the PAC file returned no answer for this URL"},
    {"return ' ; ;';", "no_answer", " ; ;", "the PAC file returned an empty answer for this URL"},
    {"return new Array(66).join('DIRECT;');", "too_large", "", "the PAC file returned 65 entries and this run reads at most 64"},
    {"return 'x'.repeat(16385);", "too_large", "", "the PAC file returned an answer of 16385 bytes and this run reads at most 16384"},
    {"return shExpMatch(host, '*.example') && isPlainHostName('a') && dnsDomainLevels(host) === 1 ? 'DIRECT' : 'PROXY no:1';", "answered", "DIRECT", ""},
    {"return dnsResolve('192.0.2.1') + ' ' + isInNet('192.0.2.1', '192.0.2.0', '255.255.255.0');", "answered", "192.0.2.1 true", ""},
    {"try { timeRange('x'); } catch (e) { return 'PROXY ' + e.name + ':' + (e.message.indexOf('timeRange') > 0); }", "answered", "PROXY TypeError:true", ""},
    {"while (true) { shExpMatch('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa', '*a*a*a*a*a*a*a*a*a*a*a*a*a*b'); }", "time_limit", "", "the PAC file failed while answering: it was stopped for running past the time this run allows"},
  };
  // clang-format on
  Sandbox s = LiveSandbox();
  s.budget = 300ms;
  for (const auto& c : cases) {
    auto r = Script(c.body, s);
    EXPECT_EQ(r.outcome, c.outcome) << c.body << ": " << r.detail;
    EXPECT_EQ(r.raw, c.raw) << c.body;
    EXPECT_EQ(r.detail, c.detail) << c.body;
  }
}

// An endless script under a budget far longer than the test is interrupted as soon as the run is
// cancelled.
TEST(Sandbox, ACancelledRunInterruptsTheScriptAtOnce) {
  Sandbox s = LiveSandbox();
  s.budget = 300s;
  ScopedContext ctx{Context()};
  std::jthread canceller([&ctx] {
    std::this_thread::sleep_for(100ms);
    ctx.Cancel();
  });
  const auto started = std::chrono::steady_clock::now();
  auto r = s.Evaluate(ctx, "function FindProxyForURL(url, host) { for (;;) {} }", "http://h.example/",
                      "h.example");
  EXPECT_EQ(r.outcome, "time_limit");
  EXPECT_EQ(r.detail,
            "the PAC file failed while answering: it was stopped for running past the time this run allows");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(Sandbox, SourceSizeIsCheckedBeforeParsing) {
  Sandbox s = LiveSandbox();
  s.max_source = 40;
  auto r = s.Evaluate(Context(), std::string(41, '('), "u", "h");
  EXPECT_EQ(r.outcome, "too_large");
  EXPECT_EQ(
      r.detail,
      "the PAC file is 41 bytes and this run accepts at most 40, so it was refused before it was parsed");
  r = s.Evaluate(Context(), std::string(40, '('), "u", "h");
  EXPECT_EQ(r.outcome, "malformed");
}

TEST(Sandbox, HelpersWithNothingBehindThemAreRecordedInHelperOrder) {
  auto r = Script(
      "myIpAddress(); dnsResolve('a.example'); weekdayRange('MON'); isResolvable('b.example'); return 'DIRECT';");
  // Without a clock no time form is understood, and the script is told so.
  EXPECT_EQ(r.outcome, "malformed");
  EXPECT_EQ(
      r.detail,
      "the PAC file failed while answering: TypeError: linkvetter does not understand this form of weekdayRange and will not guess an answer at FindProxyForURL (<eval>:2:?)");
  r = Script(
      "var ip = myIpAddress(); dnsResolve('a.example'); isResolvable('b.example'); return 'PROXY ' + ip + ':1';");
  EXPECT_EQ(r.outcome, "answered") << r.detail;
  EXPECT_EQ(r.raw, "PROXY 127.0.0.1:1");
  EXPECT_EQ(r.unanswered, (std::vector<std::string>{"isResolvable", "dnsResolve", "myIpAddress"}));
  EXPECT_FALSE(r.used_clock);

  Sandbox clocked = LiveSandbox();
  clocked.ports.now = [] { return Moment{std::chrono::sys_seconds(std::chrono::days(4)), {}}; };  // a Monday
  r = Script("return weekdayRange('MON', 'GMT') ? 'DIRECT' : 'PROXY p:1';", clocked);
  EXPECT_EQ(r.raw, "DIRECT");
  EXPECT_TRUE(r.used_clock);
}

}  // namespace
}  // namespace lv::pac
