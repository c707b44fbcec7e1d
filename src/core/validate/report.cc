/*
 * Checks a whole report against its own rules and gathers every broken rule as a sentence instead
 * of stopping at the first. Validate runs the tool, run, layer, verdict and note checks in that
 * fixed order, and each check appends to one shared list. The joined failure text therefore lists
 * problems in the order a reader meets the report's parts. Layer rows are held to the declared
 * layer order, and each finding body goes through Breach. The verdict is recomputed from the rows
 * with Assess and compared field by field, while DurationText and Scaled only shape how a negative
 * duration reads.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "base/text.h"
#include "core/report/verdict.h"
#include "core/validate/validate.h"

namespace lv::validate {
namespace {

using report::Report;
using Problems = std::vector<std::string>;

// v / unit with the fraction's trailing zeros dropped: 1500 / 1000 is "1.5".
std::string Scaled(std::uint64_t v, std::uint64_t unit, int digits) {
  std::string out = fmt::format("{}", v / unit);
  if (v % unit == 0) return out;
  // The remainder is zero-padded to the unit's digit count so place value holds: 1005 / 1000 with
  // 3 digits gives "005", read as 1.005 rather than 1.5.
  std::string frac = fmt::format("{:0{}}", v % unit, digits);
  // The remainder is nonzero here, so at least one digit survives the cut: "500" becomes "5".
  frac.erase(frac.find_last_not_of('0') + 1);
  return out + "." + frac;
}

// A duration the way a person reads one: "-250ms", "-1.5s", "-2m3s", "-1h0m0s". Unlike the pages' form it
// keeps what is below a millisecond, so a tiny negative duration does not read as "0s".
std::string DurationText(std::chrono::nanoseconds d) {
  const std::int64_t n = d.count();
  if (n == 0) return "0s";
  const std::string sign = n < 0 ? "-" : "";
  // Unsigned, so the most negative count has a magnitude too.
  const std::uint64_t u = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  // Each band switches unit at the next power of a thousand: 999ns stays in nanoseconds, and
  // 1500ns becomes 1.5µs.
  if (u < 1'000) return fmt::format("{}{}ns", sign, u);
  if (u < 1'000'000) return sign + Scaled(u, 1'000, 3) + "\u00b5s";
  if (u < 1'000'000'000) return sign + Scaled(u, 1'000'000, 6) + "ms";
  // From a second up, whole hours and minutes are split off. -123.5s gives secs 123, no hours,
  // "2m", and the remainder 3.5s, so the result is "-2m3.5s".
  const std::uint64_t secs = u / 1'000'000'000;
  std::string out = sign;
  if (secs >= 3600) out += fmt::format("{}h", secs / 3600);
  // Once hours are printed, minutes are always printed too, even at zero: -1h gives "1h", then
  // 3600 / 60 % 60 = 0 as "0m", then "0s".
  if (secs >= 60) out += fmt::format("{}m", secs / 60 % 60);
  // Taking u modulo one minute leaves only the seconds and their fraction, so the minutes and
  // hours already printed are not counted again.
  return out + Scaled(u % 60'000'000'000, 1'000'000'000, 9) + "s";
}

// Both tool checks are independent, so an empty tool yields two sentences.
void ToolProblems(const report::Tool& t, Problems& out) {
  if (t.name.empty()) out.push_back("the report does not name the tool that produced it");
  if (t.version.empty())
    out.push_back(
        "the report does not carry a tool version, so a reader could not tell which build produced it");
}

void RunProblems(const report::Run& r, Problems& out) {
  if (!r.privilege_level.Valid())
    out.push_back(fmt::format(
        "privilege level {} is outside the declared set - comparing two reports needs it to mean something",
        text::Quote(r.privilege_level.String())));
  // Either half missing counts as no platform; one sentence covers both.
  if (r.platform.os.empty() || r.platform.arch.empty())
    out.push_back("the report does not say which platform it was taken on");
  if (r.target.empty()) out.push_back("the report does not say what it was pointed at");
  // The raw stored value is printed, since an undeclared value has no name of its own.
  if (!r.platform.container.Valid())
    out.push_back(fmt::format(
        "the container field holds {}, which is not one of the three declared values - it would render as null and read as an answer nobody gave",
        r.platform.container.Value()));
  // Only a negative count is a problem; a zero duration passes.
  if (r.duration.count() < 0)
    out.push_back(fmt::format("the run reports a negative duration of {}", DurationText(r.duration)));
  // A default-constructed Instant is taken to mean the start time was never set.
  if (r.started_at == report::Instant{})
    out.push_back(
        "the report does not say when the run started, so it would carry a timestamp from the year one");
}

// Checks one layer row and each of its findings. The sentences name the layer by its id, even an
// undeclared one.
void RowProblems(const report::LayerResult& row, Problems& out) {
  const std::string& id = row.id.String();
  if (!row.id.Valid()) out.push_back(fmt::format("layer row {} is not a declared layer", text::Quote(id)));
  // A status outside the vocabulary ends the row's checks, so its reason, detail and findings go
  // unjudged. A foreign status with a foreign reason still gives a single sentence.
  if (!row.status.Valid()) {
    out.push_back(fmt::format("layer {} carries a status outside the vocabulary", id));
    return;
  }
  // An UNKNOWN row must carry a reason, because the reason explains why the layer could not be
  // assessed.
  if (row.status == status::kUnknown && row.reason.empty())
    out.push_back(
        fmt::format("layer {} reports a problem without a reason, which is useless to the reader", id));
  if (!row.reason.empty() && !row.reason.Valid())
    out.push_back(fmt::format("layer {} carries the reason {}, which is outside the closed list", id,
                              text::Quote(row.reason.String())));
  // A valid reason is only allowed on UNKNOWN rows. A WARN row with the foreign reason "x" and no
  // detail gets three sentences: foreign reason, reason on WARN, and missing detail.
  if (!row.reason.empty() && row.status != status::kUnknown)
    out.push_back(fmt::format(
        "layer {} reports {} and still carries the reason {}, which belongs to a layer that could not be assessed",
        id, row.status.String(), text::Quote(row.reason.String())));
  // Every status but PASS needs a detail line, including UNKNOWN.
  if (row.status != status::kPass && row.detail.empty())
    out.push_back(fmt::format("layer {} reports a problem without a detail line saying what happened", id));
  // Absent findings are skipped; a present but empty list loops zero times.
  if (!row.findings) return;
  for (std::size_t i = 0; i < row.findings->size(); ++i) {
    // The index is the finding's position within this row's own list, not across the report.
    if (auto b = Breach((*row.findings)[i])) out.push_back(fmt::format("layer {} finding {} {}", id, i, *b));
  }
}

void LayerProblems(const std::vector<report::LayerResult>& rows, Problems& out) {
  const auto declared = layer::All();
  // A count mismatch returns before any order or row checks, so broken findings in the rows go
  // unmentioned.
  if (rows.size() != declared.size()) {
    out.push_back(fmt::format(
        "the report has {} layer rows, there are {} declared layers - every layer needs a row even when it did nothing",
        rows.size(), declared.size()));
    return;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A misplaced row is still checked on its own. Swapping two rows gives one sentence per
    // position.
    if (rows[i].id != declared[i])
      out.push_back(fmt::format("layer row {} is {}, report order puts {} there", i,
                                text::Quote(rows[i].id.String()), text::Quote(declared[i].String())));
    RowProblems(rows[i], out);
  }
}

// A code's registry name; a code outside the registry has none, so its number stands in.
std::string CodeName(const exitcode::Code& c) {
  return c.Valid() ? std::string(c.Name()) : fmt::format("{}", c.Int());
}

void VerdictProblems(const Report& r, Problems& out) {
  const report::Verdict& v = r.verdict;
  if (v.sentence.empty()) out.push_back("the report has no verdict sentence");
  if (!v.status.Valid()) out.push_back("the verdict carries a status outside the vocabulary");
  if (!v.exit_code.Valid())
    out.push_back(
        fmt::format("the verdict carries exit code {}, which is not in the frozen table", v.exit_code.Int()));
  // The expected verdict is rebuilt from the rows, so each verdict field below is compared to what
  // the rows call for.
  const report::Verdict want = report::Assess(r.layers);
  if (v.status != want.status)
    out.push_back(fmt::format("the verdict says {} while the rows beneath it are worst {}", v.status.String(),
                              want.status.String()));
  if (v.exit_code != want.exit_code)
    out.push_back(fmt::format("the verdict carries exit code {} while the rows beneath it call for {}",
                              CodeName(v.exit_code), CodeName(want.exit_code)));
  if (v.sentence != want.sentence)
    out.push_back(fmt::format("the verdict reads {} while the rows beneath it call for {}",
                              text::Quote(v.sentence), text::Quote(want.sentence)));
  if (v.layer != want.layer)
    out.push_back(fmt::format("the verdict points at layer {} while the rows beneath it call for {}",
                              text::Quote(v.layer.String()), text::Quote(want.layer.String())));
  // This sentence is added on top of the sentence mismatch above. A success sentence over failing
  // rows yields both lines.
  if (v.sentence == "Everything that mattered was assessed and passed." && want.status != status::kPass)
    out.push_back(fmt::format("the verdict reads as complete success over rows that are worst {}",
                              want.status.String()));
}

void NoteProblems(const Report& r, Problems& out) {
  for (std::size_t i = 0; i < r.notes.size(); ++i) {
    const report::Note& n = r.notes[i];
    if (!n.kind.Valid())
      out.push_back(fmt::format("note {} has kind {}, which is outside the closed list", i,
                                text::Quote(n.kind.String())));
    if (n.detail.empty()) out.push_back(fmt::format("note {} says something is missing and not what", i));
    // A note may point at no layer; only a named but undeclared layer is a problem.
    if (!n.layer.String().empty() && !n.layer.Valid())
      out.push_back(fmt::format("note {} points at {}, which is not a declared layer", i,
                                text::Quote(n.layer.String())));
    if (!n.reason.empty() && !n.reason.Valid())
      out.push_back(fmt::format("note {} carries the reason {}, which is outside the closed list", i,
                                text::Quote(n.reason.String())));
  }
  // Any note of the skipped kind counts, whatever layer or reason it names.
  const bool skipped =
      std::ranges::any_of(r.notes, [](const report::Note& n) { return n.kind == report::kNoteSkipped; });
  if (r.run.budget_exceeded && !skipped)
    out.push_back("the run says it exceeded its budget and no note says what it dropped");
}

}  // namespace

Result<> Validate(const Report& r) {
  Problems problems;
  ToolProblems(r.tool, problems);
  RunProblems(r.run, problems);
  LayerProblems(r.layers, problems);
  VerdictProblems(r, problems);
  NoteProblems(r, problems);
  // An empty Result means success; otherwise all sentences are joined one per line.
  if (problems.empty()) return {};
  return Fail(fmt::format("{}", fmt::join(problems, "\n")));
}

}  // namespace lv::validate
