#include <sstream>

#include "base/text.h"
#include "core/validate/fixtures_test.h"

namespace lv::validate {
namespace {

LayerResult row(const layer::ID& id, std::vector<Finding> findings = {}) {
  LayerResult r{.ID = id, .Status = status::PASS};
  if (!findings.empty()) r.Findings = std::move(findings);
  return r;
}

void reassess(Report& r) {
  r.Verdict = Assess(r.Layers);
}

// A whole report carrying every finding kind, with the verdict its rows call for.
Report soundReport() {
  Report r{.Tool = {.Name = "linkvetter", .Version = "0.3.0"},
           .Run = {.StartedAt = Instant{std::chrono::seconds{1'700'000'000}},
                   .Duration = std::chrono::milliseconds{1500},
                   .Target = "https://example.test/",
                   .PrivilegeLevel = PrivilegeUser,
                   .Platform = {.OS = "windows", .Arch = "amd64"}}};
  r.Layers = {row(layer::L0, {soundEnvironment()}),
              row(layer::L1, {soundResolution()}),
              row(layer::L2, {soundProxyStack(), soundDivergence(), soundPACScript(), soundChallenge()}),
              row(layer::L3, {soundConnect()}),
              row(layer::L4, {soundHandshake()}),
              row(layer::L5, {soundTrustStore(), soundAuthority()})};
  r.Layers[5].Status = status::FAIL;
  r.Layers[5].Detail = "curl refuses the chain";
  r.Notes = {
      Note{.Kind = NoteNoEffect, .Field = "run.container", .Detail = "the container check is not made"}};
  reassess(r);
  return r;
}

std::vector<std::string> problemsOf(const Report& r) {
  Result<> got = Validate(r);
  if (got) return {};
  std::vector<std::string> lines;
  std::istringstream in(got.error().Text());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct ReportCase {
  std::string name;
  std::function<void(Report&)> edit;
  std::vector<std::string> want;
};

void expectProblems(const std::vector<ReportCase>& cases) {
  for (const auto& c : cases) {
    Report r = soundReport();
    c.edit(r);
    EXPECT_EQ(problemsOf(r), c.want) << c.name;
  }
}

TEST(Validate, SoundReportOfEveryFindingKindPasses) {
  Report r = soundReport();
  ASSERT_TRUE(Validate(r).has_value()) << Validate(r).error().Text();
  r.Notes.push_back(
      {.Kind = NoteSkipped, .Layer = layer::L5, .Reason = status::SkippedBudget, .Detail = "no time"});
  r.Run.BudgetExceeded = true;
  EXPECT_TRUE(Validate(r).has_value());
}

TEST(Validate, ToolAndRun) {
  expectProblems({
      {"tool",
       [](Report& r) { r.Tool = {}; },
       {"the report does not name the tool that produced it",
        "the report does not carry a tool version, so a reader could not tell which build produced it"}},
      {"privilege",
       [](Report& r) { r.Run.PrivilegeLevel = PrivilegeLevel("root"); },
       {"privilege level \"root\" is outside the declared set - comparing two reports needs it to mean "
        "something"}},
      {"platform",
       [](Report& r) { r.Run.Platform.Arch = ""; },
       {"the report does not say which platform it was taken on"}},
      {"target", [](Report& r) { r.Run.Target = ""; }, {"the report does not say what it was pointed at"}},
      {"container",
       [](Report& r) { r.Run.Platform.Container = Tristate(3); },
       {"the container field holds 3, which is not one of the three declared values - it would render as "
        "null and "
        "read as an answer nobody gave"}},
      {"started",
       [](Report& r) { r.Run.StartedAt = {}; },
       {"the report does not say when the run started, so it would carry a timestamp from the year one"}},
  });
}

TEST(Validate, NegativeDurationIsShownAsAPersonReadsIt) {
  using namespace std::chrono_literals;
  const std::pair<std::chrono::nanoseconds, std::string> cases[] = {
      {-1ns, "-1ns"},
      {-1500ns, "-1.5\u00b5s"},
      {-250ms, "-250ms"},
      {-1500ms, "-1.5s"},
      {-123s - 500ms, "-2m3.5s"},
      {-1h, "-1h0m0s"},
      {std::chrono::nanoseconds::min(), "-2562047h47m16.854775808s"},
  };
  for (const auto& [d, text] : cases) {
    Report r = soundReport();
    r.Run.Duration = d;
    EXPECT_EQ(problemsOf(r), std::vector<std::string>{"the run reports a negative duration of " + text})
        << text;
  }
}

TEST(Validate, LayerRows) {
  expectProblems({
      {"five rows",
       [](Report& r) { r.Layers.pop_back(), reassess(r); },
       {"the report has 5 layer rows, there are 6 declared layers - every layer needs a row even when it did "
        "nothing"}},
      {"swapped",
       [](Report& r) { std::swap(r.Layers[1], r.Layers[2]), reassess(r); },
       {"layer row 1 is \"L2\", report order puts \"L1\" there",
        "layer row 2 is \"L1\", report order puts \"L2\" there"}},
      {"undeclared",
       [](Report& r) { r.Layers[4].ID = layer::ID("L9"), reassess(r); },
       {"layer row 4 is \"L9\", report order puts \"L4\" there", "layer row \"L9\" is not a declared layer"}},
      {"foreign status ends the row",
       [](Report& r) {
         r.Layers[2].Status = status::Status("OK"), r.Layers[2].Reason = status::Reason("x"), reassess(r);
       },
       {"layer L2 carries a status outside the vocabulary"}},
      {"unknown without reason or detail",
       [](Report& r) { r.Layers[3].Status = status::UNKNOWN, reassess(r); },
       {"layer L3 reports a problem without a reason, which is useless to the reader",
        "layer L3 reports a problem without a detail line saying what happened"}},
      {"unknown reason",
       [](Report& r) {
         r.Layers[3].Status = status::UNKNOWN, r.Layers[3].Reason = status::Reason("gone"),
         r.Layers[3].Detail = "d";
         reassess(r);
       },
       {"layer L3 carries the reason \"gone\", which is outside the closed list"}},
      {"reason on PASS",
       [](Report& r) { r.Layers[1].Reason = status::Timeout, reassess(r); },
       {"layer L1 reports PASS and still carries the reason \"timeout\", which belongs to a layer that could "
        "not be "
        "assessed"}},
      {"warn with a foreign reason and no detail",
       [](Report& r) {
         r.Layers[0].Status = status::WARN, r.Layers[0].Reason = status::Reason("x"), reassess(r);
       },
       {"layer L0 carries the reason \"x\", which is outside the closed list",
        "layer L0 reports WARN and still carries the reason \"x\", which belongs to a layer that could not "
        "be "
        "assessed",
        "layer L0 reports a problem without a detail line saying what happened"}},
      {"findings",
       [](Report& r) {
         (*r.Layers[2].Findings)[3].ProxyChallenge->Status = 0;
         (*r.Layers[2].Findings)[1].Summary = "";
         reassess(r);
       },
       {"layer L2 finding 1 carries no summary, and the summary is the one line a surface can render without "
        "knowing the kind",
        "layer L2 finding 3 says a proxy was asked and never says what it answered"}},
  });
}

TEST(Validate, VerdictFields) {
  const std::string worst = Assess(soundReport().Layers).Status.String();
  const std::string sentence = text::Quote(Assess(soundReport().Layers).Sentence);
  expectProblems({
      {"no sentence",
       [](Report& r) { r.Verdict.Sentence = ""; },
       {"the report has no verdict sentence",
        "the verdict reads \"\" while the rows beneath it call for " + sentence}},
      {"status",
       [](Report& r) { r.Verdict.Status = status::Status("GOOD"); },
       {"the verdict carries a status outside the vocabulary",
        "the verdict says GOOD while the rows beneath it are worst " + worst}},
      {"exit code",
       [](Report& r) { r.Verdict.ExitCode = exitcode::Code(9); },
       {"the verdict carries exit code 9, which is not in the frozen table",
        "the verdict carries exit code 9 while the rows beneath it call for DIAGNOSIS"}},
      {"layer",
       [](Report& r) { r.Verdict.Layer = layer::L0; },
       {"the verdict points at layer \"L0\" while the rows beneath it call for " +
        text::Quote(Assess(soundReport().Layers).Layer.String())}},
  });
}

TEST(Validate, RowEditedAfterItsVerdict) {
  Report r = soundReport();
  r.Layers[5] = row(layer::L5, {soundAuthority()});
  reassess(r);
  ASSERT_EQ(r.Verdict.Sentence, "Everything that mattered was assessed and passed.");

  r.Layers[3].Status = status::FAIL;
  r.Layers[3].Detail = "nothing accepted a connection";
  (*r.Layers[3].Findings)[0].TCPConnect->Outcome = OutcomeRefused;
  const Verdict want = Assess(r.Layers);
  ASSERT_EQ(want.Status, status::FAIL);
  std::vector<std::string> expected{
      "the verdict says PASS while the rows beneath it are worst FAIL",
      "the verdict carries exit code OK while the rows beneath it call for DIAGNOSIS",
      "the verdict reads \"Everything that mattered was assessed and passed.\" while the rows beneath it "
      "call for " +
          text::Quote(want.Sentence)};
  if (!want.Layer.String().empty())
    expected.push_back("the verdict points at layer \"\" while the rows beneath it call for " +
                       text::Quote(want.Layer.String()));
  expected.push_back("the verdict reads as complete success over rows that are worst FAIL");
  EXPECT_EQ(problemsOf(r), expected);
}

TEST(Validate, Notes) {
  expectProblems({
      {"every field",
       [](Report& r) {
         r.Notes.push_back(
             Note{.Kind = NoteKind("oops"), .Layer = layer::ID("L7"), .Reason = status::Reason("r")});
       },
       {"note 1 has kind \"oops\", which is outside the closed list",
        "note 1 says something is missing and not what",
        "note 1 points at \"L7\", which is not a declared layer",
        "note 1 carries the reason \"r\", which is outside the closed list"}},
      {"budget",
       [](Report& r) { r.Run.BudgetExceeded = true; },
       {"the run says it exceeded its budget and no note says what it dropped"}},
  });
}

TEST(Validate, EveryProblemIsCollectedInOrder) {
  Report r = soundReport();
  r.Tool.Version = "";
  r.Run.Target = "";
  r.Layers[1].Findings->front().NameResolution->DurationMS = -1;
  r.Layers.pop_back();
  r.Notes.front().Detail = "";
  r.Run.BudgetExceeded = true;
  const std::string sentence = text::Quote(r.Verdict.Sentence);
  const Verdict want = Assess(r.Layers);
  std::vector<std::string> expected{
      "the report does not carry a tool version, so a reader could not tell which build produced it",
      "the report does not say what it was pointed at",
      // The row count stops the layer checks, so the broken finding goes unmentioned.
      "the report has 5 layer rows, there are 6 declared layers - every layer needs a row even when it did "
      "nothing",
      "the verdict says FAIL while the rows beneath it are worst " + want.Status.String(),
      "the verdict carries exit code DIAGNOSIS while the rows beneath it call for " +
          std::string(want.ExitCode.Name()),
      "the verdict reads " + sentence + " while the rows beneath it call for " + text::Quote(want.Sentence)};
  if (want.Layer != r.Verdict.Layer)
    expected.push_back("the verdict points at layer " + text::Quote(r.Verdict.Layer.String()) +
                       " while the rows beneath it call for " + text::Quote(want.Layer.String()));
  expected.push_back("note 0 says something is missing and not what");
  expected.push_back("the run says it exceeded its budget and no note says what it dropped");
  EXPECT_EQ(problemsOf(r), expected);
}

}  // namespace
}  // namespace lv::validate
