#include "app/run/execute.h"

#include <fmt/format.h>

#include "app/run/mask.h"
#include "core/report/verdict.h"

namespace lv::run {
namespace {

using std::chrono::nanoseconds;

struct Walked {
  report::LayerResult result;
  std::optional<report::Note> note;
};

Walked ResultOf(const layer::ID& id, Answer answer) {
  std::string breach = ContractBreach(answer);
  if (!breach.empty()) {
    report::LayerResult r{id, status::UNKNOWN, status::ProbeError,
                          "the layer broke its own contract, so nothing it reported was used", std::nullopt};
    report::Note n{report::NoteDegraded, id, "", status::ProbeError,
                   fmt::format("layer {} {} - it was recorded as unknown rather than ending the run", id.String(),
                               breach)};
    return {std::move(r), std::move(n)};
  }
  return {report::LayerResult{id, answer.Status, answer.Reason, answer.Detail, std::move(answer.Findings)},
          std::nullopt};
}

// remaining < 0 means there is no overall limit.
Walked WalkOne(const Context& ctx, const layer::ID& id, const Layer& fn, nanoseconds layerBudget,
               nanoseconds remaining) {
  nanoseconds limit = layerBudget;
  if (remaining >= nanoseconds::zero() && (layerBudget <= nanoseconds::zero() || remaining < layerBudget)) {
    limit = remaining;
  }
  if (limit <= nanoseconds::zero()) return ResultOf(id, fn(ctx));
  auto [child, release] = Context::WithTimeout(ctx, std::chrono::duration_cast<Context::Clock::duration>(limit));
  Answer answer = fn(child);
  release();
  return ResultOf(id, std::move(answer));
}

report::Note Skipped(const layer::ID& id, std::string detail) {
  return report::Note{report::NoteSkipped, id, "", status::SkippedBudget, std::move(detail)};
}

}  // namespace

Result<report::Report> Execute(const Context& ctx, Options o) {
  if (!o.Now) return Fail("no clock was supplied to the run");
  redact::Redaction redaction = o.Redaction ? std::move(*o.Redaction) : redact::Redaction();
  // The wall clock only stamps when the run started; the budget and the duration are measured on
  // the context's monotonic clock, which a step of the wall clock cannot move backwards.
  const report::Instant started = o.Now();
  const Context::Clock::time_point began = ctx.Now();
  auto elapsed = [&] { return std::chrono::duration_cast<nanoseconds>(ctx.Now() - began); };
  std::vector<report::Note> notes = o.Notes;
  std::vector<report::LayerResult> results;
  bool exceeded = false;

  for (const layer::ID& id : layer::All()) {
    auto row = o.Layers.find(id);
    if (row == o.Layers.end() || !row->second) {
      return Fail(fmt::format("layer {} has no function - every declared layer needs a row", id.String()));
    }
    if (auto err = ctx.Err()) return std::unexpected(*err);
    nanoseconds remaining{-1};
    if (o.Budget > nanoseconds::zero()) {
      remaining = o.Budget - elapsed();
    }
    if (o.Budget <= nanoseconds::zero() || remaining > nanoseconds::zero()) {
      Walked w = WalkOne(ctx, id, row->second, o.LayerBudget, remaining);
      bool ranOut = w.result.Reason == status::SkippedBudget;
      results.push_back(std::move(w.result));
      if (w.note) notes.push_back(std::move(*w.note));
      if (ranOut) {
        notes.push_back(Skipped(id, "this layer ran out of its own time budget partway through and did not finish "
                                    "asking, so what it reports is what it managed rather than what there is"));
      }
      continue;
    }
    results.push_back(report::LayerResult{id, status::UNKNOWN, status::SkippedBudget,
                                          "the run was out of time before this layer started", std::nullopt});
    notes.push_back(Skipped(id, "the run exceeded its overall time budget and did not walk this layer"));
    exceeded = true;
  }

  MaskAll(redaction, results, notes);

  report::Report r;
  r.Tool = o.Tool;
  r.Run.StartedAt = started;
  r.Run.Duration = elapsed();
  r.Run.Target = o.Target;
  r.Run.PrivilegeLevel = o.Privilege;
  r.Run.Platform = o.Platform;
  r.Run.Redacted = redaction.MasksNames();
  r.Run.BudgetExceeded = exceeded;
  r.Verdict = report::Assess(results);
  r.Layers = std::move(results);
  r.Notes = std::move(notes);
  return r;
}

}  // namespace lv::run
