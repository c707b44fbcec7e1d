#include "app/run/execute.h"

#include <gtest/gtest.h>

#include "app/run/wire.h"

namespace lv::run {
namespace {

using namespace std::chrono_literals;

// A monotonic clock the layers move forward (read through Ctx), a wall clock they step by wallStep,
// and a record of the limit each layer was given.
struct Bench {
  Context::Clock::time_point mono = Context::Clock::time_point{} + 5h;
  report::Instant wall = report::Instant{} + 1000h;
  std::chrono::seconds wall_step{0};
  std::map<layer::ID, std::optional<Context::Clock::duration>> given;
  std::map<layer::ID, std::chrono::seconds> takes;  // how long each layer pretends to take
  std::map<layer::ID, Answer> answers;

  Context Ctx() {
    return Context([this] { return mono; });
  }

  Options Make() {
    Options o;
    o.tool = {"linkvetter", "0.3.0"};
    o.target = "https://example.org/";
    o.now = [this] { return wall; };
    for (const auto& id : layer::All()) {
      o.layers[id] = [this, id](const Context& ctx) {
        given[id] = ctx.Remaining();
        mono += takes.contains(id) ? takes[id] : 0s;
        wall += wall_step;
        return answers.contains(id) ? answers[id] : Answer{status::kPass, {}, "", {}};
      };
    }
    return o;
  }
};

TEST(Execute, BudgetsShrinkTheLayerLimitThenSkip) {
  Bench b;
  b.takes[layer::kL0] = 35s;  // 25 s left for L1
  b.takes[layer::kL1] = 21s;  // 4 s left for L2
  b.takes[layer::kL2] = 4s;   // nothing left for L3
  Options o = b.Make();
  o.budget = 60s;
  o.layer_budget = 10s;
  auto r = Execute(b.Ctx(), o);
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_EQ(b.given[layer::kL0], 10s);
  EXPECT_EQ(b.given[layer::kL1], 10s);
  EXPECT_EQ(b.given[layer::kL2], 4s);
  EXPECT_FALSE(b.given.contains(layer::kL3));
  ASSERT_EQ(r->layers.size(), 6u);
  for (std::size_t i = 3; i < 6; ++i) {
    EXPECT_EQ(r->layers[i].status, status::kUnknown);
    EXPECT_EQ(r->layers[i].reason, status::kSkippedBudget);
    EXPECT_EQ(r->layers[i].detail, "the run was out of time before this layer started");
  }
  EXPECT_TRUE(r->run.budget_exceeded);
  ASSERT_EQ(r->notes.size(), 3u);
  EXPECT_EQ(r->notes[0].layer, layer::kL3);
  EXPECT_EQ(r->notes[0].detail, "the run exceeded its overall time budget and did not walk this layer");
  EXPECT_EQ(r->run.duration, 60s);
}

TEST(Execute, ZeroBudgetNeverSkips) {
  Bench b;
  b.takes[layer::kL0] = 100000s;
  b.takes[layer::kL5] = 20s;  // the last layer's own limit passing is not an interrupt either
  Options o = b.Make();
  o.layer_budget = 10s;
  auto r = Execute(b.Ctx(), o);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->run.budget_exceeded);
  EXPECT_EQ(b.given[layer::kL5], 10s);

  Bench unlimited;
  auto r2 = Execute(Context(), unlimited.Make());
  ASSERT_TRUE(r2);
  EXPECT_FALSE(unlimited.given[layer::kL3].has_value());  // no deadline at all
}

// The wall clock only stamps the start: stepped back an hour after every layer (or forward a day),
// it neither stretches the budget nor makes the duration negative; the monotonic clock decides both.
TEST(Execute, WallClockStepsNeverReachTheBudgetOrTheDuration) {
  for (auto step : {-1h, 24h}) {
    Bench b;
    b.wall_step = std::chrono::duration_cast<std::chrono::seconds>(step);
    for (const auto& id : layer::All()) b.takes[id] = 2s;
    const report::Instant start = b.wall;
    Options o = b.Make();
    o.budget = 5s;
    auto r = Execute(b.Ctx(), o);
    ASSERT_TRUE(r) << r.error().Text();
    EXPECT_EQ(r->run.started_at, start);
    EXPECT_EQ(r->run.duration, 6s);  // three layers of 2 s ran, and the budget ended the walk
    EXPECT_TRUE(r->run.budget_exceeded);
    EXPECT_EQ(b.given[layer::kL2], 1s);
    EXPECT_FALSE(b.given.contains(layer::kL3));
  }
}

TEST(Execute, ContractBreachesAreRecordedNotFatal) {
  struct Case {
    Answer answer;
    std::string note;
  } cases[] = {
      {{status::kPass, status::kTimeout, "", {}},
       R"(layer L3 reported PASS and still carried the reason "timeout" - it was recorded as unknown rather than )"
       "ending the run"},
      {{status::kWarn, {}, "", {}},
       "layer L3 reported WARN without a detail line saying what happened - it was recorded as unknown rather than ending the run"},
      {{status::kUnknown, {}, "", {}},
       R"(layer L3 reported UNKNOWN with the reason "", which is outside the closed list - it was recorded as )"
       "unknown rather than ending the run"},
      {{status::Status("MAYBE"), {}, "x", {}},
       R"(layer L3 answered with the status "MAYBE", which is outside the vocabulary - it was recorded as unknown )"
       "rather than ending the run"},
  };
  for (const auto& c : cases) {
    Bench b;
    b.answers[layer::kL3] = c.answer;
    auto r = Execute(Context(), b.Make());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->layers[3].status, status::kUnknown);
    EXPECT_EQ(r->layers[3].reason, status::kProbeError);
    EXPECT_EQ(r->layers[3].detail, "the layer broke its own contract, so nothing it reported was used");
    ASSERT_EQ(r->notes.size(), 1u);
    EXPECT_EQ(r->notes[0].kind, report::kNoteDegraded);
    EXPECT_EQ(r->notes[0].detail, c.note);
    EXPECT_EQ(r->layers[4].status, status::kPass);  // the run went on
  }
}

TEST(Execute, LayerRunningOutEarnsItsNote) {
  Bench b;
  b.answers[layer::kL1] = {status::kUnknown, status::kSkippedBudget, "asked two of three resolvers", {}};
  auto r = Execute(Context(), b.Make());
  ASSERT_TRUE(r);
  ASSERT_EQ(r->notes.size(), 1u);
  EXPECT_EQ(r->notes[0].layer, layer::kL1);
  EXPECT_EQ(r->notes[0].kind, report::kNoteSkipped);
  EXPECT_FALSE(r->run.budget_exceeded);
}

TEST(Execute, Refusals) {
  Bench b;
  Options no_clock = b.Make();
  no_clock.now = nullptr;
  EXPECT_EQ(Execute(Context(), no_clock).error().Text(), "no clock was supplied to the run");

  Options missing = b.Make();
  missing.layers.erase(layer::kL4);
  EXPECT_EQ(Execute(Context(), missing).error().Text(),
            "layer L4 has no function - every declared layer needs a row");
}

// An interrupt during any layer, the last one too, ends the run once that layer returns: no report
// is assembled and no later layer is asked.
TEST(Execute, InterruptDuringAnyLayerEndsTheRunWithoutAReport) {
  const auto& all = layer::All();
  for (std::size_t during = 0; during < all.size(); ++during) {
    SCOPED_TRACE(all[during].String());
    ScopedContext ctx{Context()};
    Bench b;
    Options o = b.Make();
    auto inner = o.layers[all[during]];
    o.layers[all[during]] = [&ctx, inner](const Context& lctx) {
      ctx.Cancel();
      EXPECT_TRUE(lctx.Done());  // the layer's own context ends with the run's
      return inner(lctx);
    };
    auto r = Execute(ctx, o);
    ASSERT_FALSE(r);
    EXPECT_TRUE(Is(r.error(), kErrCanceled));
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(b.given.contains(all[i]), i <= during) << i;
  }
}

TEST(Execute, NotesFirstThenMaskedAndAssessed) {
  Bench b;
  b.answers[layer::kL2] = {status::kWarn, {}, "proxy http://alice:s3cret@proxy.example:8080 asked", {}};
  Options o = b.Make();
  o.notes = {report::Note{report::kNoteUndetermined, layer::ID(), "run.platform.container", {}, "standing"}};
  auto r = Execute(Context(), o);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->notes.front().detail, "standing");
  EXPECT_EQ(r->layers[2].detail.find("s3cret"), std::string::npos);
  EXPECT_EQ(r->verdict.status, status::kWarn);
  EXPECT_EQ(r->verdict.exit_code, exitcode::kOk);
}

TEST(Wire, EveryLayerAnswersAndL0ReadsTheEnvironment) {
  Wiring w;
  w.environment = [](std::string_view name) -> std::optional<std::string> {
    if (name == "HTTPS_PROXY") return "http://proxy.example:3128";
    return std::nullopt;
  };
  Layers layers = Wire(w);
  ASSERT_EQ(layers.size(), 6u);
  Answer l0 = layers[layer::kL0](Context());
  EXPECT_EQ(l0.status, status::kPass);
  EXPECT_EQ(l0.findings.size(), 25u);
  Answer l2 = layers[layer::kL2](Context());  // no way to read the places
  EXPECT_EQ(l2.reason, status::kProbeError);
  EXPECT_EQ(l2.detail,
            "no way to read this machine's proxy configuration was supplied, so no place was asked");
  // An empty trust input: the trust layer says what it lacks.
  Answer l5 = layers[layer::kL5](Context());
  EXPECT_EQ(l5.reason, status::kProbeError);
  EXPECT_EQ(l5.detail, "no platform was supplied, so a command this machine could run could not be written");
}

}  // namespace
}  // namespace lv::run
