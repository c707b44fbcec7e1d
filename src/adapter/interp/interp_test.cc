/*
 * Tests of the interpreter engine. Each test builds a fresh engine through Make, runs scripts with
 * Run to define globals, then calls them with Call or inspects the Failure that Run returns. The
 * last test checks how the first script frame is picked out of a stack text. Engines share no
 * state, and the clock-and-randomness test relies on that when a second engine repeats the first
 * one's random sequence.
 */
#include "adapter/interp/interp.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "adapter/interp/frames.h"

namespace lv::interp {
namespace {

// EXPECT_NE records a null without stopping the test, and the pointer is returned as it is.
std::unique_ptr<Engine> Make(Options o = {}) {
  auto e = Engine::Create(std::move(o));
  EXPECT_NE(e, nullptr);
  return e;
}

TEST(Engine, RunsAndCallsWithUndefinedThis) {
  auto e = Make();
  // The strict-mode directive keeps this undefined inside F, so typeof this yields "undefined".
  ASSERT_EQ(e->Run("function F(u, h) { 'use strict'; return typeof this + ' ' + u + ' ' + h; }").kind,
            FailureKind::kNone);
  EXPECT_TRUE(e->Callable("F"));
  EXPECT_FALSE(e->Callable("G"));
  auto r = e->Call("F", {"http://a/", "a"}, 100);
  EXPECT_EQ(r.failed.kind, FailureKind::kNone);
  EXPECT_EQ(r.text, "undefined http://a/ a");
  // A text past the cap is measured, not kept.
  ASSERT_EQ(e->Run("function Big() { return 'x'.repeat(300); } function N() { return null; }").kind,
            FailureKind::kNone);
  // 300 bytes against a cap of 100: length still reports 300 while text stays empty.
  r = e->Call("Big", {}, 100);
  EXPECT_EQ(r.length, 300u);
  EXPECT_TRUE(r.text.empty());
  EXPECT_TRUE(e->Call("N", {}, 10).nullish);
}

TEST(Engine, NativeFunctionsSeeTextAndIntegers) {
  auto e = Make();
  std::vector<Arg> seen;
  ASSERT_TRUE(e->Define("probe", [&](const std::vector<Arg>& args) {
    seen = args;
    return Reply::Of(std::string("ok"));
  }));
  ASSERT_TRUE(e->Define("fails", [](const std::vector<Arg>&) { return Reply::Error("no such form"); }));
  ASSERT_TRUE(
      e->Define("throws", [](const std::vector<Arg>&) -> Reply { throw std::runtime_error("boom"); }));
  // Numbers are truncated toward zero, so 7.9 gives 7 and -2.5 gives -2. The object converts
  // through its valueOf to 3, and only 'GMT' arrives with is_text set.
  ASSERT_EQ(e->Run("var r = probe('GMT', 7.9, -2.5, {valueOf: function() { return 3; }});").kind,
            FailureKind::kNone);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].is_text);
  EXPECT_EQ(seen[0].text, "GMT");
  EXPECT_FALSE(seen[1].is_text);
  EXPECT_EQ(seen[1].number, 7);
  EXPECT_EQ(seen[2].number, -2);
  EXPECT_EQ(seen[3].number, 3);
  // A TypeError from the embedder is the script's to catch.
  ASSERT_EQ(
      e->Run(
           "var m; try { fails(); } catch (x) { m = x instanceof TypeError && x.message; }function M() { return m; }")
          .kind,
      FailureKind::kNone);
  EXPECT_EQ(e->Call("M", {}, 100).text, "no such form");
  // A C++ exception from a native function is not catchable as a TypeError; it ends Run as Thrown,
  // with its message in the description.
  auto f = e->Run("throws();");
  EXPECT_EQ(f.kind, FailureKind::kThrown);
  EXPECT_NE(f.description.find("boom"), std::string::npos);
}

TEST(Engine, FailuresAreTold) {
  struct Case {
    const char* script;
    FailureKind kind;
    Limit limit;
    const char* description;
  };
  // clang-format off
  const Case cases[] = {
    {"function f() {\n  throw new Error('x');\n}\nf();", FailureKind::kThrown, Limit::kNone, "Error: x at f (<eval>:2:?)"},
    {"throw 'plain';", FailureKind::kThrown, Limit::kNone, "plain"},
    {"(function () {\n\n null.x; })();", FailureKind::kThrown, Limit::kNone, "TypeError: cannot read property 'x' of null at <anonymous> (<eval>:3:?)"},
    {"function r(n) { return r(n + 1) + 1; } r(0);", FailureKind::kStackOverflow, Limit::kNone, ""},
    {"function m(n) { return [n].map(function (x) { return m(x + 1); }); } m(0);", FailureKind::kStackOverflow, Limit::kNone, ""},
    {"var s = 'x'; while (true) s = s + s;", FailureKind::kInterrupted, Limit::kMemory, ""},
    {"var a = []; for (;;) a.push(a.length);", FailureKind::kInterrupted, Limit::kMemory, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    Options o;
    // A ceiling of 8 MiB and 200 frames make the doubling string, the growing array and the
    // unbounded recursion reach their limits quickly.
    o.ceiling = 8u << 20;
    o.max_stack = 200;
    auto e = Make(o);
    auto f = e->Run(c.script);
    EXPECT_EQ(f.kind, c.kind) << c.script << ": " << f.description;
    EXPECT_EQ(f.limit, c.limit) << c.script;
    // Only thrown values have a description to compare: the value's text, then " at ", the
    // function and the source with its line, and kNoColumn for the column.
    if (c.kind == FailureKind::kThrown) {
      EXPECT_EQ(f.description, c.description) << c.script;
    }
    // Even after a memory stop the heap holds no more than the ceiling, because allocations past
    // it are refused.
    EXPECT_LE(e->InUse(), o.ceiling);
  }
}

TEST(Engine, InterruptionFromAnotherThreadCannotBeSwallowed) {
  auto e = Make();
  // The script catches every error, so the test passes only if the interruption keeps failing each
  // step until the code has left the engine.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    e->Interrupt(Limit::kTime);
    e->Interrupt(Limit::kMemory);  // the first limit raised is the one told
  });
  auto f = e->Run("while (true) { try { while (true) {} } catch (e) {} }");
  stopper.join();
  EXPECT_EQ(f.kind, FailureKind::kInterrupted);
  EXPECT_EQ(f.limit, Limit::kTime);
}

TEST(Engine, ClockAndChanceArePinnedAndNoticed) {
  Options o;
  // 86400000 ms is one day after 1970, so the Date below prints midnight of the second of January
  // 1970.
  o.now_ms = [] { return 86400000.0; };
  auto e = Make(o);
  EXPECT_FALSE(e->UsedClock());
  EXPECT_FALSE(e->UsedRandomness());
  ASSERT_EQ(e->Run("function R() { return String(Math.random()); }").kind, FailureKind::kNone);
  const std::string first = e->Call("R", {}, 100).text;
  // Math.random sets only the randomness flag; the clock flag stays false until a Date is built.
  EXPECT_TRUE(e->UsedRandomness());
  EXPECT_FALSE(e->UsedClock());
  ASSERT_EQ(e->Run("function D() { return new Date().toISOString(); }").kind, FailureKind::kNone);
  EXPECT_EQ(e->Call("D", {}, 100).text, "1970-01-02T00:00:00.000Z");
  EXPECT_TRUE(e->UsedClock());
  // The same sequence in every engine.
  auto again = Make();
  // A second engine with default options gives the same first random text, so the sequence does
  // not come from the real clock.
  ASSERT_EQ(again->Run("function R() { return String(Math.random()); }").kind, FailureKind::kNone);
  EXPECT_EQ(again->Call("R", {}, 100).text, first);
}

TEST(Frames, ScriptFramesOnly) {
  // Frames with no line number, such as internal and native ones, are skipped. The function name
  // is everything up to the last parenthesised location, so a name containing parentheses survives
  // whole, and trailing flags are ignored.
  auto f = FirstScriptFrame(
      "Error: x\n    at [anon] (duk_js_call.c:12) internal\n    at push () native strict\n"
      "    at weird (name) (<eval>:7) strict preventsyield\n    at g (<eval>:9)");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->function, "weird (name)");
  EXPECT_EQ(f->source, "<eval>");
  EXPECT_EQ(f->line, 7u);
  EXPECT_FALSE(FirstScriptFrame("Error: x\n    at push () native"));
  // The first line is never read as a frame, so a text with only that line has none.
  EXPECT_FALSE(FirstScriptFrame("at f (<eval>:3)"));  // the first line is the error's text
}

}  // namespace
}  // namespace lv::interp
