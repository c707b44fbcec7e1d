/*
 * Checks Sandbox::Evaluate end to end with the live wiring. Each test runs a script and compares
 * the record's outcome, raw answer, detail, unanswered helpers and clock use. Most scripts go
 * through Script, which wraps a body in FindProxyForURL. Each test changes one setting on its own
 * copy of LiveSandbox (the budget, max_source or a clock in ports), so that only the limit under
 * test is reached.
 */
#include "adapter/pac/sandbox.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/text.h"

namespace lv::pac {
namespace {

using namespace std::chrono_literals;

// The body starts on the second line of the evaluated text, which is why errors raised in it are
// reported at <eval>:2.
wire::Record Script(const std::string& body, Sandbox s = LiveSandbox()) {
  return s.Evaluate(Context(), "function FindProxyForURL(url, host) {\n" + body + "\n}", "http://h.example/",
                    "h.example");
}

// Each row gives a body and the outcome, raw answer and detail it must produce. An empty raw or
// detail means the record must carry none.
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
  // The endless shExpMatch loop can only end at the budget, so a short budget keeps the test fast
  // while still reaching time_limit.
  s.budget = 300ms;
  for (const auto& c : cases) {
    auto r = Script(c.body, s);
    EXPECT_EQ(r.outcome, c.outcome) << c.body << ": " << r.detail;
    EXPECT_EQ(r.raw, c.raw) << c.body;
    EXPECT_EQ(r.detail, c.detail) << c.body;
  }
}

// Script runs in a getter standing for FindProxyForURL and in a thrown value's toString too: a
// time-out in either is the time limit's outcome, not a missing function or a malformed file.
TEST(Sandbox, TimeOutsWhileLookingUpOrDescribingAreTheTimeLimit) {
  // The first source never defines a callable function, and the other two throw values whose
  // description loops. All three must still be reported as running out of time.
  const char* const sources[] = {
      "Object.defineProperty(this, 'FindProxyForURL', {get: function () { for (;;) {} }});",
      "function FindProxyForURL(url, host) { throw {toString: function () { for (;;) {} }}; }",
      "function FindProxyForURL(url, host) { var e = new Error('x'); e.toString = function () { for (;;) {} }; throw e; }",
  };
  Sandbox s = LiveSandbox();
  // Each source loops until the budget ends it, so the shorter budget bounds the test's run time.
  s.budget = 200ms;
  for (const char* source : sources) {
    auto r = s.Evaluate(Context(), source, "http://h.example/", "h.example");
    EXPECT_EQ(r.outcome, "time_limit") << source << ": " << r.detail;
    EXPECT_EQ(r.detail,
              "the PAC file failed while answering: it was stopped for running past the time this run allows")
        << source;
  }
}

// A thrown text of any size is kept to a bounded, whole-character prefix that says it was cut.
TEST(Sandbox, AThrownTextIsCutAtACharacterBoundary) {
  // The thrown text is one byte plus 350000 two-byte characters, 700001 bytes in all. The 4095
  // bytes kept are that byte and 2047 whole characters, so no character is split.
  auto r = Script("throw 'x' + '\xc3\xa9'.repeat(350000);");
  EXPECT_EQ(r.outcome, "malformed");
  const std::string lead = "the PAC file failed while answering: x";
  ASSERT_TRUE(r.detail.starts_with(lead)) << r.detail.substr(0, 80);
  EXPECT_TRUE(text::ValidUTF8(r.detail));
  EXPECT_TRUE(
      r.detail.ends_with("\xc3\xa9 [cut here: the text is 700001 bytes and this run keeps the first 4095]"))
      << r.detail.substr(r.detail.size() - 120);
  EXPECT_LT(r.detail.size(), interp::kMaxDescription + 200);

  // A text that fits is kept whole.
  std::string fits;
  // One byte plus 2047 two-byte characters is exactly 4095 bytes, the most that is kept whole
  // without a cut note.
  for (int i = 0; i < 2047; ++i) fits += "\xc3\xa9";
  EXPECT_EQ(Script("throw 'x' + '\xc3\xa9'.repeat(2047);").detail, lead + fits);
}

// An endless script under a budget far longer than the test is interrupted as soon as the run is
// cancelled.
TEST(Sandbox, ACancelledRunInterruptsTheScriptAtOnce) {
  Sandbox s = LiveSandbox();
  // The budget is far past the 10-second bound checked below, so only the cancellation can end the
  // script in time.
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
  // The run must end well before its 300-second budget, which shows that cancelling the context
  // stops the script.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(Sandbox, SourceSizeIsCheckedBeforeParsing) {
  Sandbox s = LiveSandbox();
  s.max_source = 40;
  // At 41 bytes, one over the limit, the source is refused by size alone. At 40 bytes the same
  // unbalanced text reaches the parser and is malformed.
  auto r = s.Evaluate(Context(), std::string(41, '('), "u", "h");
  EXPECT_EQ(r.outcome, "too_large");
  EXPECT_EQ(
      r.detail,
      "the PAC file is 41 bytes and this run accepts at most 40, so it was refused before it was parsed");
  r = s.Evaluate(Context(), std::string(40, '('), "u", "h");
  EXPECT_EQ(r.outcome, "malformed");
}

TEST(Sandbox, HelpersWithNothingBehindThemAreRecordedInHelperOrder) {
  // weekdayRange is reached before the return, and with no clock it throws a TypeError, so the
  // script never answers.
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
  // The list follows the order of kHelperNames, not the order of the calls. myIpAddress still
  // gives the script an address, yet it is recorded as unanswered.
  EXPECT_EQ(r.unanswered, (std::vector<std::string>{"isResolvable", "dnsResolve", "myIpAddress"}));
  // None of the helpers called here reads the clock, so the record reports no clock use.
  EXPECT_FALSE(r.used_clock);

  Sandbox clocked = LiveSandbox();
  clocked.ports.now = [] { return Moment{std::chrono::sys_seconds(std::chrono::days(4)), {}}; };  // a Monday
  r = Script("return weekdayRange('MON', 'GMT') ? 'DIRECT' : 'PROXY p:1';", clocked);
  EXPECT_EQ(r.raw, "DIRECT");
  EXPECT_TRUE(r.used_clock);
}

}  // namespace
}  // namespace lv::pac
