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
  std::chrono::seconds wallStep{0};
  std::map<layer::ID, std::optional<Context::Clock::duration>> given;
  std::map<layer::ID, std::chrono::seconds> takes;  // how long each layer pretends to take
  std::map<layer::ID, Answer> answers;

  Context Ctx() {
    return Context::WithClock(Context::Background(), [this] { return mono; }).first;
  }

  Options Make() {
    Options o;
    o.Tool = {"linkvetter", "0.3.0"};
    o.Target = "https://example.org/";
    o.Now = [this] { return wall; };
    for (const auto& id : layer::All()) {
      o.Layers[id] = [this, id](const Context& ctx) {
        given[id] = ctx.Remaining();
        mono += takes.contains(id) ? takes[id] : 0s;
        wall += wallStep;
        return answers.contains(id) ? answers[id] : Answer{status::PASS, {}, "", std::nullopt};
      };
    }
    return o;
  }
};

TEST(Execute, BudgetsShrinkTheLayerLimitThenSkip) {
  Bench b;
  b.takes[layer::L0] = 35s;  // 25 s left for L1
  b.takes[layer::L1] = 21s;  // 4 s left for L2
  b.takes[layer::L2] = 4s;   // nothing left for L3
  Options o = b.Make();
  o.Budget = 60s;
  o.LayerBudget = 10s;
  auto r = Execute(b.Ctx(), o);
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_EQ(b.given[layer::L0], 10s);
  EXPECT_EQ(b.given[layer::L1], 10s);
  EXPECT_EQ(b.given[layer::L2], 4s);
  EXPECT_FALSE(b.given.contains(layer::L3));
  ASSERT_EQ(r->Layers.size(), 6u);
  for (std::size_t i = 3; i < 6; ++i) {
    EXPECT_EQ(r->Layers[i].Status, status::UNKNOWN);
    EXPECT_EQ(r->Layers[i].Reason, status::SkippedBudget);
    EXPECT_EQ(r->Layers[i].Detail, "the run was out of time before this layer started");
  }
  EXPECT_TRUE(r->Run.BudgetExceeded);
  ASSERT_EQ(r->Notes.size(), 3u);
  EXPECT_EQ(r->Notes[0].Layer, layer::L3);
  EXPECT_EQ(r->Notes[0].Detail, "the run exceeded its overall time budget and did not walk this layer");
  EXPECT_EQ(r->Run.Duration, 60s);
}

TEST(Execute, ZeroBudgetNeverSkips) {
  Bench b;
  b.takes[layer::L0] = 100000s;
  Options o = b.Make();
  o.LayerBudget = 10s;
  auto r = Execute(b.Ctx(), o);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->Run.BudgetExceeded);
  EXPECT_EQ(b.given[layer::L5], 10s);

  Bench unlimited;
  auto r2 = Execute(Context::Background(), unlimited.Make());
  ASSERT_TRUE(r2);
  EXPECT_FALSE(unlimited.given[layer::L3].has_value());  // no deadline at all
}

// The wall clock only stamps the start: stepped back an hour after every layer (or forward a day),
// it neither stretches the budget nor makes the duration negative; the monotonic clock decides both.
TEST(Execute, WallClockStepsNeverReachTheBudgetOrTheDuration) {
  for (auto step : {-1h, 24h}) {
    Bench b;
    b.wallStep = std::chrono::duration_cast<std::chrono::seconds>(step);
    for (const auto& id : layer::All()) b.takes[id] = 2s;
    const report::Instant start = b.wall;
    Options o = b.Make();
    o.Budget = 5s;
    auto r = Execute(b.Ctx(), o);
    ASSERT_TRUE(r) << r.error().Text();
    EXPECT_EQ(r->Run.StartedAt, start);
    EXPECT_EQ(r->Run.Duration, 6s);  // three layers of 2 s ran, and the budget ended the walk
    EXPECT_TRUE(r->Run.BudgetExceeded);
    EXPECT_EQ(b.given[layer::L2], 1s);
    EXPECT_FALSE(b.given.contains(layer::L3));
  }
}

TEST(Execute, ContractBreachesAreRecordedNotFatal) {
  struct Case {
    Answer answer;
    std::string note;
  } cases[] = {
      {{status::PASS, status::Timeout, "", std::nullopt},
       R"(layer L3 reported PASS and still carried the reason "timeout" - it was recorded as unknown rather than )"
       "ending the run"},
      {{status::WARN, {}, "", std::nullopt},
       "layer L3 reported WARN without a detail line saying what happened - it was recorded as unknown "
       "rather than "
       "ending the run"},
      {{status::UNKNOWN, {}, "", std::nullopt},
       R"(layer L3 reported UNKNOWN with the reason "", which is outside the closed list - it was recorded as )"
       "unknown rather than ending the run"},
      {{status::Status("MAYBE"), {}, "x", std::nullopt},
       R"(layer L3 answered with the status "MAYBE", which is outside the vocabulary - it was recorded as unknown )"
       "rather than ending the run"},
  };
  for (const auto& c : cases) {
    Bench b;
    b.answers[layer::L3] = c.answer;
    auto r = Execute(Context::Background(), b.Make());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Layers[3].Status, status::UNKNOWN);
    EXPECT_EQ(r->Layers[3].Reason, status::ProbeError);
    EXPECT_EQ(r->Layers[3].Detail, "the layer broke its own contract, so nothing it reported was used");
    ASSERT_EQ(r->Notes.size(), 1u);
    EXPECT_EQ(r->Notes[0].Kind, report::NoteDegraded);
    EXPECT_EQ(r->Notes[0].Detail, c.note);
    EXPECT_EQ(r->Layers[4].Status, status::PASS);  // the run went on
  }
}

TEST(Execute, LayerRunningOutEarnsItsNote) {
  Bench b;
  b.answers[layer::L1] = {status::UNKNOWN, status::SkippedBudget, "asked two of three resolvers",
                          std::nullopt};
  auto r = Execute(Context::Background(), b.Make());
  ASSERT_TRUE(r);
  ASSERT_EQ(r->Notes.size(), 1u);
  EXPECT_EQ(r->Notes[0].Layer, layer::L1);
  EXPECT_EQ(r->Notes[0].Kind, report::NoteSkipped);
  EXPECT_FALSE(r->Run.BudgetExceeded);
}

TEST(Execute, Refusals) {
  Bench b;
  Options noClock = b.Make();
  noClock.Now = nullptr;
  EXPECT_EQ(Execute(Context::Background(), noClock).error().Text(), "no clock was supplied to the run");

  Options missing = b.Make();
  missing.Layers.erase(layer::L4);
  EXPECT_EQ(Execute(Context::Background(), missing).error().Text(),
            "layer L4 has no function - every declared layer needs a row");

  // An interrupt during L2 ends the run before L3.
  auto [ctx, cancel] = Context::WithCancel(Context::Background());
  Bench fresh;
  Options interrupted = fresh.Make();
  auto l2 = interrupted.Layers[layer::L2];
  interrupted.Layers[layer::L2] = [&, c = cancel](const Context& lctx) {
    c();
    return l2(lctx);
  };
  auto r = Execute(ctx, interrupted);
  ASSERT_FALSE(r);
  EXPECT_TRUE(Is(r.error(), ErrCanceled));
  EXPECT_TRUE(fresh.given.contains(layer::L2));
  EXPECT_FALSE(fresh.given.contains(layer::L3));
}

TEST(Execute, InterruptDuringTheLastLayerStillGivesAReport) {
  auto [ctx, cancel] = Context::WithCancel(Context::Background());
  Bench b;
  Options o = b.Make();
  auto l5 = o.Layers[layer::L5];
  o.Layers[layer::L5] = [&, c = cancel](const Context& lctx) {
    c();
    return l5(lctx);
  };
  auto r = Execute(ctx, o);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Layers.size(), 6u);
}

TEST(Execute, NotesFirstThenMaskedAndAssessed) {
  Bench b;
  b.answers[layer::L2] = {
      status::WARN, {}, "proxy http://alice:s3cret@proxy.example:8080 asked", std::nullopt};
  Options o = b.Make();
  o.Notes = {report::Note{report::NoteUndetermined, layer::ID(), "run.platform.container", {}, "standing"}};
  auto r = Execute(Context::Background(), o);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Notes.front().Detail, "standing");
  EXPECT_EQ(r->Layers[2].Detail.find("s3cret"), std::string::npos);
  EXPECT_EQ(r->Verdict.Status, status::WARN);
  EXPECT_EQ(r->Verdict.ExitCode, exitcode::OK);
}

TEST(Wire, EveryLayerAnswersAndL0ReadsTheEnvironment) {
  Wiring w;
  w.Environment = [](std::string_view name) -> std::optional<std::string> {
    if (name == "HTTPS_PROXY") return "http://proxy.example:3128";
    return std::nullopt;
  };
  Layers layers = Wire(w);
  ASSERT_EQ(layers.size(), 6u);
  Answer l0 = layers[layer::L0](Context::Background());
  EXPECT_EQ(l0.Status, status::PASS);
  ASSERT_TRUE(l0.Findings);
  EXPECT_EQ(l0.Findings->size(), 25u);
  Answer l2 = layers[layer::L2](Context::Background());  // no way to read the places
  EXPECT_EQ(l2.Reason, status::ProbeError);
  EXPECT_EQ(l2.Detail, "no way to read this machine's proxy configuration was supplied, so no place was asked");
  // An empty trust input: the trust layer says what it lacks.
  Answer l5 = layers[layer::L5](Context::Background());
  EXPECT_EQ(l5.Reason, status::ProbeError);
  EXPECT_EQ(l5.Detail, "no platform was supplied, so a command this machine could run could not be written");
}

}  // namespace
}  // namespace lv::run
