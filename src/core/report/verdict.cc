/*
 * Turns layer results into a verdict. It counts statuses once, then builds the sentence from those
 * counts and, when something failed, from CauseOf. It takes the worst status and picks the exit
 * code from the same counts. Only the sentence decides which layer is named.
 */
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
  // foreign counts rows whose status word is not valid; such rows add to total but to none of
  // fail, warn or unknown.
  int fail = 0, warn = 0, unknown = 0, foreign = 0, total = 0;
};

Counts CountOf(std::span<const LayerResult> results) {
  Counts c;
  for (const auto& r : results) {
    ++c.total;
    if (r.status == status::kFail) ++c.fail;
    if (r.status == status::kWarn) ++c.warn;
    if (r.status == status::kUnknown) ++c.unknown;
    if (!r.status.Valid()) ++c.foreign;
  }
  return c;
}

std::string Tail(const Counts& c, bool cause_named) {
  std::string out;
  // The failure count is added only beside a named cause, because the unnamed-cause sentence
  // already opens with it. Example: L1 and L3 failing gives "No resolver knows the name. Failures
  // in 2 of 6 diagnostic layers."
  if (cause_named && c.fail > 1)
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
const LayerResult* UnknownWith(std::span<const LayerResult> results, const layer::ID& id,
                               const status::Reason& reason) {
  for (const auto& r : results) {
    // A row with an empty detail is passed over, since the detail becomes the sentence.
    if (r.id == id && r.status == status::kUnknown && r.reason == reason && !r.detail.empty()) return &r;
  }
  return nullptr;
}

// The platform's own store that could not judge the chain, if a row says so.
std::optional<Sentence> PlatformStoreUndetermined(std::span<const LayerResult> results) {
  for (const auto& r : results) {
    for (const auto& f : FindingsOf(r)) {
      if (f.kind != kKindTrustStore || !f.trust_store) continue;
      // Unset trust, as opposed to false, marks a store that could not judge. The first such row
      // in any layer wins and names that row's layer.
      if (f.trust_store->runtime == "system-store" && !f.trust_store->trusts_presented_chain &&
          !f.summary.empty()) {
        return Sentence{EnsureFullStop(f.summary), r.id};
      }
    }
  }
  return std::nullopt;
}

// Nothing failed: the most useful reason the run is not a plain success, if any.
Sentence WithoutFailure(std::span<const LayerResult> results, const Counts& c) {
  const std::string but = "Everything assessed passed, but ";
  // Tried in this order, so credentials demanded at L2 outrank an undetermined or failed L4
  // handshake whatever the order of the rows.
  const std::pair<const layer::ID*, const status::Reason*> telling[] = {
      {&layer::kL2, &status::kCredentialsRequired},
      {&layer::kL4, &status::kUndetermined},
      {&layer::kL4, &status::kTransportError},
  };
  for (const auto& [id, reason] : telling) {
    if (const LayerResult* r = UnknownWith(results, *id, *reason)) {
      return {but + EnsureFullStop(r->detail) + Tail(c, false), r->id};
    }
  }
  if (auto s = PlatformStoreUndetermined(results)) return {but + s->text + Tail(c, false), s->layer};
  // Foreign rows are in neither count, so passes plus a foreign word read as a full pass here
  // while ExitFor still reports inconclusive.
  if (c.unknown == 0 && c.warn == 0) return {"Everything that mattered was assessed and passed.", {}};
  return {"Everything assessed passed." + Tail(c, false), {}};
}

Sentence SentenceFor(std::span<const LayerResult> results, const Counts& c) {
  // A run where every row is unknown reads the same as an empty run.
  if (c.total == 0 || c.unknown == c.total) return {"Nothing could be assessed yet.", {}};
  if (c.fail == 0) return WithoutFailure(results, c);
  Cause cause = CauseOf(results);
  if (cause.found) return {cause.text + Tail(c, true), cause.layer};
  // Reached when the deciding step had no text.
  return {fmt::format("Failures in {} of {} diagnostic layers.", c.fail, c.total) + Tail(c, false), {}};
}

status::Status WorstOf(std::span<const LayerResult> results) {
  if (results.empty()) return status::kUnknown;
  std::vector<status::Status> taken;
  taken.reserve(results.size());
  // Foreign words are taken as UNKNOWN before Worst compares them.
  for (const auto& r : results) taken.push_back(r.status.Valid() ? r.status : status::kUnknown);
  return status::Worst(taken);
}

exitcode::Code ExitFor(const Counts& c) {
  // Any failure outranks unknown and foreign rows.
  if (c.fail > 0) return exitcode::kDiagnosis;
  // A foreign status word is read as UNKNOWN, so it cannot end a run as a success.
  if (c.total == 0 || c.unknown > 0 || c.foreign > 0) return exitcode::kInconclusive;
  return exitcode::kOk;
}

}  // namespace

Verdict Assess(std::span<const LayerResult> results) {
  Counts c = CountOf(results);
  Sentence s = SentenceFor(results, c);
  return Verdict{.status = WorstOf(results),
                 .sentence = std::move(s.text),
                 .layer = std::move(s.layer),
                 .exit_code = ExitFor(c)};
}

}  // namespace lv::report
