/*
 * Tests Validate by starting from one report that passes, breaking one part, and comparing the
 * exact ordered list of problem sentences. SoundReport builds that report with every finding kind
 * and a verdict recomputed from its rows. ProblemsOf splits the failure text back into lines, and
 * ExpectProblems runs table cases that each edit a fresh copy. Edits to rows call Reassess so that
 * only the row problem shows; edits to the verdict skip it on purpose, so the mismatch with the
 * rows becomes the subject.
 */
#include <sstream>

#include "base/text.h"
#include "core/validate/fixtures_test.h"

namespace lv::validate {
namespace {

// Builds a PASS row. Findings stay unset when none are given, so RowProblems skips the findings
// loop for such a row.
LayerResult Row(const layer::ID& id, std::vector<Finding> findings = {}) {
  LayerResult r{.id = id, .status = status::kPass};
  if (!findings.empty()) r.findings = std::move(findings);
  return r;
}

// Replaces the verdict with the one the current rows call for, which clears every verdict mismatch
// sentence.
void Reassess(Report& r) {
  r.verdict = Assess(r.layers);
}

// A whole report carrying every finding kind, with the verdict its rows call for.
Report SoundReport() {
  // The L5 row is set to FAIL with a detail, so the sound verdict is not full success. The single
  // note carries a detail, and the report has no budget overrun.
  Report r{.tool = {.name = "linkvetter", .version = "0.3.0"},
           .run = {.started_at = Instant{std::chrono::seconds{1'700'000'000}},
                   .duration = std::chrono::milliseconds{1500},
                   .target = "https://example.test/",
                   .privilege_level = kPrivilegeUser,
                   .platform = {.os = "windows", .arch = "amd64"}}};
  r.layers = {Row(layer::kL0, {SoundEnvironment()}),
              Row(layer::kL1, {SoundResolution()}),
              Row(layer::kL2, {SoundProxyStack(), SoundDivergence(), SoundPacScript(), SoundChallenge()}),
              Row(layer::kL3, {SoundConnect()}),
              Row(layer::kL4, {SoundHandshake()}),
              Row(layer::kL5, {SoundTrustStore(), SoundAuthority()})};
  r.layers[5].status = status::kFail;
  r.layers[5].detail = "curl refuses the chain";
  r.notes = {
      Note{.kind = kNoteNoEffect, .field = "run.container", .detail = "the container check is not made"}};
  // The verdict is computed last, after all rows are final, so it matches them exactly.
  Reassess(r);
  return r;
}

// Returns an empty list on success; otherwise returns one entry per newline-separated sentence, in
// Validate's order.
std::vector<std::string> ProblemsOf(const Report& r) {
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

// Each case edits its own fresh SoundReport, so edits never leak between cases. The case name
// labels a failed comparison.
void ExpectProblems(const std::vector<ReportCase>& cases) {
  for (const auto& c : cases) {
    Report r = SoundReport();
    c.edit(r);
    EXPECT_EQ(ProblemsOf(r), c.want) << c.name;
  }
}

TEST(Validate, SoundReportOfEveryFindingKindPasses) {
  Report r = SoundReport();
  ASSERT_TRUE(Validate(r).has_value()) << Validate(r).error().Text();
  // A skipped note is what makes an exceeded budget acceptable. Without it, NoteProblems would
  // complain.
  r.notes.push_back(
      {.kind = kNoteSkipped, .layer = layer::kL5, .reason = status::kSkippedBudget, .detail = "no time"});
  r.run.budget_exceeded = true;
  EXPECT_TRUE(Validate(r).has_value());
}

TEST(Validate, ToolAndRun) {
  ExpectProblems({
      {"tool",
       [](Report& r) { r.tool = {}; },
       {"the report does not name the tool that produced it",
        "the report does not carry a tool version, so a reader could not tell which build produced it"}},
      {"privilege",
       [](Report& r) { r.run.privilege_level = PrivilegeLevel("root"); },
       {"privilege level \"root\" is outside the declared set - comparing two reports needs it to mean something"}},
      {"platform",
       [](Report& r) { r.run.platform.arch = ""; },
       {"the report does not say which platform it was taken on"}},
      {"target", [](Report& r) { r.run.target = ""; }, {"the report does not say what it was pointed at"}},
      {"container",
       [](Report& r) { r.run.platform.container = Tristate(3); },
       {"the container field holds 3, which is not one of the three declared values - it would render as null and read as an answer nobody gave"}},
      {"started",
       [](Report& r) { r.run.started_at = {}; },
       {"the report does not say when the run started, so it would carry a timestamp from the year one"}},
  });
}

TEST(Validate, NegativeDurationIsShownAsAPersonReadsIt) {
  using namespace std::chrono_literals;
  // Each case reaches a different band of DurationText. The most negative count checks the
  // unsigned magnitude path, where negating the signed value directly could not be represented.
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
    // Only the duration changes, so the negative-duration sentence is the single expected line.
    Report r = SoundReport();
    r.run.duration = d;
    EXPECT_EQ(ProblemsOf(r), std::vector<std::string>{"the run reports a negative duration of " + text})
        << text;
  }
}

TEST(Validate, LayerRows) {
  ExpectProblems({
      {"five rows",
       [](Report& r) { r.layers.pop_back(), Reassess(r); },
       {"the report has 5 layer rows, there are 6 declared layers - every layer needs a row even when it did nothing"}},
      {"swapped",
       [](Report& r) { std::swap(r.layers[1], r.layers[2]), Reassess(r); },
       {"layer row 1 is \"L2\", report order puts \"L1\" there",
        "layer row 2 is \"L1\", report order puts \"L2\" there"}},
      {"undeclared",
       [](Report& r) { r.layers[4].id = layer::ID("L9"), Reassess(r); },
       {"layer row 4 is \"L9\", report order puts \"L4\" there", "layer row \"L9\" is not a declared layer"}},
      {"foreign status ends the row",
       [](Report& r) {
         // The foreign reason is set as well to show that the early return also hides the reason
         // checks.
         r.layers[2].status = status::Status("OK"), r.layers[2].reason = status::Reason("x"), Reassess(r);
       },
       {"layer L2 carries a status outside the vocabulary"}},
      {"unknown without reason or detail",
       [](Report& r) { r.layers[3].status = status::kUnknown, Reassess(r); },
       {"layer L3 reports a problem without a reason, which is useless to the reader",
        "layer L3 reports a problem without a detail line saying what happened"}},
      {"unknown reason",
       [](Report& r) {
         // A detail is given so that only the reason sentence remains.
         r.layers[3].status = status::kUnknown, r.layers[3].reason = status::Reason("gone"),
         r.layers[3].detail = "d";
         Reassess(r);
       },
       {"layer L3 carries the reason \"gone\", which is outside the closed list"}},
      {"reason on PASS",
       [](Report& r) { r.layers[1].reason = status::kTimeout, Reassess(r); },
       {"layer L1 reports PASS and still carries the reason \"timeout\", which belongs to a layer that could not be assessed"}},
      {"warn with a foreign reason and no detail",
       [](Report& r) {
         r.layers[0].status = status::kWarn, r.layers[0].reason = status::Reason("x"), Reassess(r);
       },
       {"layer L0 carries the reason \"x\", which is outside the closed list",
        "layer L0 reports WARN and still carries the reason \"x\", which belongs to a layer that could not be assessed",
        "layer L0 reports a problem without a detail line saying what happened"}},
      {"findings",
       [](Report& r) {
         (*r.layers[2].findings)[3].proxy_challenge->status = 0;
         (*r.layers[2].findings)[1].summary = "";
         Reassess(r);
       },
       {"layer L2 finding 1 carries no summary, and the summary is the one line a surface can render without knowing the kind",
        "layer L2 finding 3 says a proxy was asked and never says what it answered"}},
  });
}

TEST(Validate, VerdictFields) {
  // The expected worst status and sentence are taken from Assess over the sound rows rather than
  // written out.
  const std::string worst = Assess(SoundReport().layers).status.String();
  const std::string sentence = text::Quote(Assess(SoundReport().layers).sentence);
  ExpectProblems({
      {"no sentence",
       [](Report& r) { r.verdict.sentence = ""; },
       {"the report has no verdict sentence",
        "the verdict reads \"\" while the rows beneath it call for " + sentence}},
      {"status",
       [](Report& r) { r.verdict.status = status::Status("GOOD"); },
       {"the verdict carries a status outside the vocabulary",
        "the verdict says GOOD while the rows beneath it are worst " + worst}},
      {"exit code",
       [](Report& r) { r.verdict.exit_code = exitcode::Code(9); },
       {"the verdict carries exit code 9, which is not in the frozen table",
        "the verdict carries exit code 9 while the rows beneath it call for DIAGNOSIS"}},
      {"layer",
       [](Report& r) { r.verdict.layer = layer::kL0; },
       {"the verdict points at layer \"L0\" while the rows beneath it call for " +
        text::Quote(Assess(SoundReport().layers).layer.String())}},
  });
}

TEST(Validate, RowEditedAfterItsVerdict) {
  Report r = SoundReport();
  // L5 is replaced by a passing row so that the recomputed verdict becomes the full-success
  // sentence, checked by the next assertion.
  r.layers[5] = Row(layer::kL5, {SoundAuthority()});
  Reassess(r);
  ASSERT_EQ(r.verdict.sentence, "Everything that mattered was assessed and passed.");

  // L3 is broken after reassessing, so the verdict now disagrees with its rows on every field.
  r.layers[3].status = status::kFail;
  r.layers[3].detail = "nothing accepted a connection";
  (*r.layers[3].findings)[0].tcp_connect->outcome = kOutcomeRefused;
  const Verdict want = Assess(r.layers);
  ASSERT_EQ(want.status, status::kFail);
  std::vector<std::string> expected{
      "the verdict says PASS while the rows beneath it are worst FAIL",
      "the verdict carries exit code OK while the rows beneath it call for DIAGNOSIS",
      "the verdict reads \"Everything that mattered was assessed and passed.\" while the rows beneath it call for " +
          text::Quote(want.sentence)};
  // The success verdict names no layer, so the layer sentence is expected only when the failing
  // rows point at one.
  if (!want.layer.String().empty())
    expected.push_back("the verdict points at layer \"\" while the rows beneath it call for " +
                       text::Quote(want.layer.String()));
  // The complete-success sentence comes last because VerdictProblems checks it after the field
  // comparisons.
  expected.push_back("the verdict reads as complete success over rows that are worst FAIL");
  EXPECT_EQ(ProblemsOf(r), expected);
}

TEST(Validate, Notes) {
  ExpectProblems({
      {"every field",
       [](Report& r) {
         // This becomes note 1, since the sound report already holds note 0. The note has no
         // detail, so it also breaks the detail rule.
         r.notes.push_back(
             Note{.kind = NoteKind("oops"), .layer = layer::ID("L7"), .reason = status::Reason("r")});
       },
       {"note 1 has kind \"oops\", which is outside the closed list",
        "note 1 says something is missing and not what",
        "note 1 points at \"L7\", which is not a declared layer",
        "note 1 carries the reason \"r\", which is outside the closed list"}},
      {"budget",
       [](Report& r) { r.run.budget_exceeded = true; },
       {"the run says it exceeded its budget and no note says what it dropped"}},
  });
}

TEST(Validate, EveryProblemIsCollectedInOrder) {
  Report r = SoundReport();
  r.tool.version = "";
  r.run.target = "";
  // The broken finding sits in L1, which the later pop_back leaves in place. It is hidden only
  // because the row count check returns first.
  r.layers[1].findings->front().name_resolution->duration_ms = -1;
  r.layers.pop_back();
  r.notes.front().detail = "";
  r.run.budget_exceeded = true;
  // The verdict is not reassessed, so it still holds the sound report's FAIL verdict, which is
  // compared against the five remaining rows.
  const std::string sentence = text::Quote(r.verdict.sentence);
  const Verdict want = Assess(r.layers);
  std::vector<std::string> expected{
      "the report does not carry a tool version, so a reader could not tell which build produced it",
      "the report does not say what it was pointed at",
      // The row count stops the layer checks, so the broken finding goes unmentioned.
      "the report has 5 layer rows, there are 6 declared layers - every layer needs a row even when it did nothing",
      "the verdict says FAIL while the rows beneath it are worst " + want.status.String(),
      "the verdict carries exit code DIAGNOSIS while the rows beneath it call for " +
          std::string(want.exit_code.Name()),
      "the verdict reads " + sentence + " while the rows beneath it call for " + text::Quote(want.sentence)};
  // The layer sentence appears only when the remaining rows point at a different layer than the
  // old verdict.
  if (want.layer != r.verdict.layer)
    expected.push_back("the verdict points at layer " + text::Quote(r.verdict.layer.String()) +
                       " while the rows beneath it call for " + text::Quote(want.layer.String()));
  expected.push_back("note 0 says something is missing and not what");
  expected.push_back("the run says it exceeded its budget and no note says what it dropped");
  EXPECT_EQ(ProblemsOf(r), expected);
}

}  // namespace
}  // namespace lv::validate
