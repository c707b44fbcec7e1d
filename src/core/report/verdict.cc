#include "core/report/verdict.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/report/cause.h"

namespace lv::report {
namespace {

struct Counts {
  int fail = 0, warn = 0, unknown = 0, foreign = 0, total = 0;
};

Counts countOf(std::span<const LayerResult> results) {
  Counts c;
  for (const auto& r : results) {
    ++c.total;
    if (r.Status == status::FAIL) ++c.fail;
    if (r.Status == status::WARN) ++c.warn;
    if (r.Status == status::UNKNOWN) ++c.unknown;
    if (!r.Status.Valid()) ++c.foreign;
  }
  return c;
}

std::string tail(const Counts& c, bool causeNamed) {
  std::string out;
  if (causeNamed && c.fail > 1)
    out += fmt::format(" Failures in {} of {} diagnostic layers.", c.fail, c.total);
  if (c.warn > 0) out += fmt::format(" Warnings in {} of {} diagnostic layers.", c.warn, c.total);
  if (c.unknown > 0)
    out += fmt::format(" {} of {} diagnostic layers could not be assessed.", c.unknown, c.total);
  return out;
}

struct Sentence {
  std::string text;
  layer::ID layer;
};

// The first result with this ID, status UNKNOWN, this reason and something to say.
const LayerResult* unknownWith(std::span<const LayerResult> results, const layer::ID& id,
                               const status::Reason& reason) {
  for (const auto& r : results) {
    if (r.ID == id && r.Status == status::UNKNOWN && r.Reason == reason && !r.Detail.empty()) return &r;
  }
  return nullptr;
}

// The platform's own store that could not judge the chain, if a row says so.
std::optional<Sentence> platformStoreUndetermined(std::span<const LayerResult> results) {
  for (const auto& r : results) {
    for (const auto& f : FindingsOf(r)) {
      if (f.Kind != KindTrustStore || !f.TrustStore) continue;
      if (f.TrustStore->Runtime == "system-store" && !f.TrustStore->TrustsPresentedChain &&
          !f.Summary.empty()) {
        return Sentence{EnsureFullStop(f.Summary), r.ID};
      }
    }
  }
  return std::nullopt;
}

// Nothing failed: the most useful reason the run is not a plain success, if any.
Sentence withoutFailure(std::span<const LayerResult> results, const Counts& c) {
  const std::string but = "Everything assessed passed, but ";
  const std::pair<const layer::ID*, const status::Reason*> telling[] = {
      {&layer::L2, &status::CredentialsRequired},
      {&layer::L4, &status::Undetermined},
      {&layer::L4, &status::TransportError},
  };
  for (const auto& [id, reason] : telling) {
    if (const LayerResult* r = unknownWith(results, *id, *reason)) {
      return {but + EnsureFullStop(r->Detail) + tail(c, false), r->ID};
    }
  }
  if (auto s = platformStoreUndetermined(results)) return {but + s->text + tail(c, false), s->layer};
  if (c.unknown == 0 && c.warn == 0) return {"Everything that mattered was assessed and passed.", {}};
  return {"Everything assessed passed." + tail(c, false), {}};
}

Sentence sentenceFor(std::span<const LayerResult> results, const Counts& c) {
  if (c.total == 0 || c.unknown == c.total) return {"Nothing could be assessed yet.", {}};
  if (c.fail == 0) return withoutFailure(results, c);
  Cause cause = CauseOf(results);
  if (cause.found) return {cause.text + tail(c, true), cause.layer};
  return {fmt::format("Failures in {} of {} diagnostic layers.", c.fail, c.total) + tail(c, false), {}};
}

status::Status worstOf(std::span<const LayerResult> results) {
  if (results.empty()) return status::UNKNOWN;
  std::vector<status::Status> taken;
  taken.reserve(results.size());
  for (const auto& r : results) taken.push_back(r.Status.Valid() ? r.Status : status::UNKNOWN);
  return status::Worst(taken);
}

exitcode::Code exitFor(const Counts& c) {
  if (c.fail > 0) return exitcode::DIAGNOSIS;
  // A foreign status word is read as UNKNOWN, so it cannot end a run as a success.
  if (c.total == 0 || c.unknown > 0 || c.foreign > 0) return exitcode::INCONCLUSIVE;
  return exitcode::OK;
}

}  // namespace

Verdict Assess(std::span<const LayerResult> results) {
  Counts c = countOf(results);
  Sentence s = sentenceFor(results, c);
  return Verdict{.Status = worstOf(results),
                 .Sentence = std::move(s.text),
                 .Layer = std::move(s.layer),
                 .ExitCode = exitFor(c)};
}

}  // namespace lv::report
