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
  if (auto breach = ContractBreach(answer)) {
    report::LayerResult r{id, status::kUnknown, status::kProbeError,
                          "the layer broke its own contract, so nothing it reported was used", std::nullopt};
    report::Note n{report::kNoteDegraded, id, "", status::kProbeError,
                   fmt::format("layer {} {} - it was recorded as unknown rather than ending the run",
                               id.String(), *breach)};
    return {std::move(r), std::move(n)};
  }
  report::LayerResult r{id, answer.status, answer.reason, answer.detail, std::nullopt};
  if (!answer.findings.empty()) r.findings = std::move(answer.findings);
  return {std::move(r), std::nullopt};
}

// remaining < 0 means there is no overall limit.
Walked WalkOne(const Context& ctx, const layer::ID& id, const Layer& fn, nanoseconds layer_budget,
               nanoseconds remaining) {
  nanoseconds limit = layer_budget;
  if (remaining >= nanoseconds::zero() && (layer_budget <= nanoseconds::zero() || remaining < layer_budget)) {
    limit = remaining;
  }
  if (limit <= nanoseconds::zero()) return ResultOf(id, fn(ctx));
  ScopedContext child{ctx, std::chrono::duration_cast<Context::Clock::duration>(limit)};
  Answer answer = fn(child);
  return ResultOf(id, std::move(answer));
}

report::Note Skipped(const layer::ID& id, std::string detail) {
  return report::Note{report::kNoteSkipped, id, "", status::kSkippedBudget, std::move(detail)};
}

}  // namespace

Result<report::Report> Execute(const Context& ctx, Options o) {
  if (!o.now) return Fail("no clock was supplied to the run");
  redact::Redaction redaction = o.redaction ? std::move(*o.redaction) : redact::Redaction();
  // The wall clock only stamps when the run started; the budget and the duration are measured on
  // the context's monotonic clock, which a step of the wall clock cannot move backwards.
  const report::Instant started = o.now();
  const Context::Clock::time_point began = ctx.Now();
  auto elapsed = [&] { return std::chrono::duration_cast<nanoseconds>(ctx.Now() - began); };
  std::vector<report::Note> notes = o.notes;
  std::vector<report::LayerResult> results;
  bool exceeded = false;

  for (const layer::ID& id : layer::All()) {
    auto row = o.layers.find(id);
    if (row == o.layers.end() || !row->second) {
      return Fail(fmt::format("layer {} has no function - every declared layer needs a row", id.String()));
    }
    if (auto err = ctx.Err()) return std::unexpected(*err);
    nanoseconds remaining{-1};
    if (o.budget > nanoseconds::zero()) {
      remaining = o.budget - elapsed();
    }
    if (o.budget <= nanoseconds::zero() || remaining > nanoseconds::zero()) {
      Walked w = WalkOne(ctx, id, row->second, o.layer_budget, remaining);
      bool ran_out = w.result.reason == status::kSkippedBudget;
      results.push_back(std::move(w.result));
      if (w.note) notes.push_back(std::move(*w.note));
      if (ran_out) {
        notes.push_back(Skipped(
            id,
            "this layer ran out of its own time budget partway through and did not finish asking, so what it reports is what it managed rather than what there is"));
      }
      continue;
    }
    results.push_back(report::LayerResult{id, status::kUnknown, status::kSkippedBudget,
                                          "the run was out of time before this layer started", std::nullopt});
    notes.push_back(Skipped(id, "the run exceeded its overall time budget and did not walk this layer"));
    exceeded = true;
  }
  // An interrupt during the last layer ends the run as it would during any other: that layer's rows
  // say only that they were stopped, so a report assembled from them would pass off a cut-short walk
  // as a finished one.
  if (auto err = ctx.Err()) return std::unexpected(*err);

  MaskAll(redaction, results, notes);

  report::Report r;
  r.tool = o.tool;
  r.run.started_at = started;
  r.run.duration = elapsed();
  r.run.target = o.target;
  r.run.privilege_level = o.privilege;
  r.run.platform = o.platform;
  r.run.redacted = redaction.MasksNames();
  r.run.budget_exceeded = exceeded;
  r.verdict = report::Assess(results);
  r.layers = std::move(results);
  r.notes = std::move(notes);
  return r;
}

}  // namespace lv::run
