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
std::string scaled(std::uint64_t v, std::uint64_t unit, int digits) {
  std::string out = fmt::format("{}", v / unit);
  if (v % unit == 0) return out;
  std::string frac = fmt::format("{:0{}}", v % unit, digits);
  frac.erase(frac.find_last_not_of('0') + 1);
  return out + "." + frac;
}

// A duration the way a person reads one: "-250ms", "-1.5s", "-2m3s", "-1h0m0s". Unlike the pages' form it
// keeps what is below a millisecond, so a tiny negative duration does not read as "0s".
std::string durationText(std::chrono::nanoseconds d) {
  const std::int64_t n = d.count();
  if (n == 0) return "0s";
  const std::string sign = n < 0 ? "-" : "";
  // Unsigned, so the most negative count has a magnitude too.
  const std::uint64_t u = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  if (u < 1'000) return fmt::format("{}{}ns", sign, u);
  if (u < 1'000'000) return sign + scaled(u, 1'000, 3) + "\u00b5s";
  if (u < 1'000'000'000) return sign + scaled(u, 1'000'000, 6) + "ms";
  const std::uint64_t secs = u / 1'000'000'000;
  std::string out = sign;
  if (secs >= 3600) out += fmt::format("{}h", secs / 3600);
  if (secs >= 60) out += fmt::format("{}m", secs / 60 % 60);
  return out + scaled(u % 60'000'000'000, 1'000'000'000, 9) + "s";
}

void toolProblems(const report::Tool& t, Problems& out) {
  if (t.Name.empty()) out.push_back("the report does not name the tool that produced it");
  if (t.Version.empty())
    out.push_back(
        "the report does not carry a tool version, so a reader could not tell which build produced it");
}

void runProblems(const report::Run& r, Problems& out) {
  if (!r.PrivilegeLevel.Valid())
    out.push_back(
        fmt::format("privilege level {} is outside the declared set - comparing two reports needs it to "
                    "mean something",
                    text::Quote(r.PrivilegeLevel.String())));
  if (r.Platform.OS.empty() || r.Platform.Arch.empty())
    out.push_back("the report does not say which platform it was taken on");
  if (r.Target.empty()) out.push_back("the report does not say what it was pointed at");
  if (!r.Platform.Container.Valid())
    out.push_back(
        fmt::format("the container field holds {}, which is not one of the three declared values - it "
                    "would render as null and read as an answer nobody gave",
                    r.Platform.Container.Value()));
  if (r.Duration.count() < 0)
    out.push_back(fmt::format("the run reports a negative duration of {}", durationText(r.Duration)));
  if (r.StartedAt == report::Instant{})
    out.push_back(
        "the report does not say when the run started, so it would carry a timestamp from the year one");
}

void rowProblems(const report::LayerResult& row, Problems& out) {
  const std::string& id = row.ID.String();
  if (!row.ID.Valid()) out.push_back(fmt::format("layer row {} is not a declared layer", text::Quote(id)));
  if (!row.Status.Valid()) {
    out.push_back(fmt::format("layer {} carries a status outside the vocabulary", id));
    return;
  }
  if (row.Status == status::UNKNOWN && row.Reason.empty())
    out.push_back(
        fmt::format("layer {} reports a problem without a reason, which is useless to the reader", id));
  if (!row.Reason.empty() && !row.Reason.Valid())
    out.push_back(fmt::format("layer {} carries the reason {}, which is outside the closed list", id,
                              text::Quote(row.Reason.String())));
  if (!row.Reason.empty() && row.Status != status::UNKNOWN)
    out.push_back(
        fmt::format("layer {} reports {} and still carries the reason {}, which belongs to a layer that "
                    "could not be assessed",
                    id, row.Status.String(), text::Quote(row.Reason.String())));
  if (row.Status != status::PASS && row.Detail.empty())
    out.push_back(fmt::format("layer {} reports a problem without a detail line saying what happened", id));
  if (!row.Findings) return;
  for (std::size_t i = 0; i < row.Findings->size(); ++i) {
    if (std::string b = Breach((*row.Findings)[i]); !b.empty())
      out.push_back(fmt::format("layer {} finding {} {}", id, i, b));
  }
}

void layerProblems(const std::vector<report::LayerResult>& rows, Problems& out) {
  const auto declared = layer::All();
  if (rows.size() != declared.size()) {
    out.push_back(
        fmt::format("the report has {} layer rows, there are {} declared layers - every layer needs a row "
                    "even when it did nothing",
                    rows.size(), declared.size()));
    return;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].ID != declared[i])
      out.push_back(fmt::format("layer row {} is {}, report order puts {} there", i,
                                text::Quote(rows[i].ID.String()), text::Quote(declared[i].String())));
    rowProblems(rows[i], out);
  }
}

// A code's registry name; a code outside the registry has none, so its number stands in.
std::string codeName(const exitcode::Code& c) {
  return c.Valid() ? std::string(c.Name()) : fmt::format("{}", c.Int());
}

void verdictProblems(const Report& r, Problems& out) {
  const report::Verdict& v = r.Verdict;
  if (v.Sentence.empty()) out.push_back("the report has no verdict sentence");
  if (!v.Status.Valid()) out.push_back("the verdict carries a status outside the vocabulary");
  if (!v.ExitCode.Valid())
    out.push_back(
        fmt::format("the verdict carries exit code {}, which is not in the frozen table", v.ExitCode.Int()));
  const report::Verdict want = report::Assess(r.Layers);
  if (v.Status != want.Status)
    out.push_back(fmt::format("the verdict says {} while the rows beneath it are worst {}", v.Status.String(),
                              want.Status.String()));
  if (v.ExitCode != want.ExitCode)
    out.push_back(fmt::format("the verdict carries exit code {} while the rows beneath it call for {}",
                              codeName(v.ExitCode), codeName(want.ExitCode)));
  if (v.Sentence != want.Sentence)
    out.push_back(fmt::format("the verdict reads {} while the rows beneath it call for {}",
                              text::Quote(v.Sentence), text::Quote(want.Sentence)));
  if (v.Layer != want.Layer)
    out.push_back(fmt::format("the verdict points at layer {} while the rows beneath it call for {}",
                              text::Quote(v.Layer.String()), text::Quote(want.Layer.String())));
  if (v.Sentence == "Everything that mattered was assessed and passed." && want.Status != status::PASS)
    out.push_back(fmt::format("the verdict reads as complete success over rows that are worst {}",
                              want.Status.String()));
}

void noteProblems(const Report& r, Problems& out) {
  for (std::size_t i = 0; i < r.Notes.size(); ++i) {
    const report::Note& n = r.Notes[i];
    if (!n.Kind.Valid())
      out.push_back(fmt::format("note {} has kind {}, which is outside the closed list", i,
                                text::Quote(n.Kind.String())));
    if (n.Detail.empty()) out.push_back(fmt::format("note {} says something is missing and not what", i));
    if (!n.Layer.String().empty() && !n.Layer.Valid())
      out.push_back(fmt::format("note {} points at {}, which is not a declared layer", i,
                                text::Quote(n.Layer.String())));
    if (!n.Reason.empty() && !n.Reason.Valid())
      out.push_back(fmt::format("note {} carries the reason {}, which is outside the closed list", i,
                                text::Quote(n.Reason.String())));
  }
  const bool skipped =
      std::ranges::any_of(r.Notes, [](const report::Note& n) { return n.Kind == report::NoteSkipped; });
  if (r.Run.BudgetExceeded && !skipped)
    out.push_back("the run says it exceeded its budget and no note says what it dropped");
}

}  // namespace

Result<> Validate(const Report& r) {
  Problems problems;
  toolProblems(r.Tool, problems);
  runProblems(r.Run, problems);
  layerProblems(r.Layers, problems);
  verdictProblems(r, problems);
  noteProblems(r, problems);
  if (problems.empty()) return {};
  return Fail(fmt::format("{}", fmt::join(problems, "\n")));
}

}  // namespace lv::validate
