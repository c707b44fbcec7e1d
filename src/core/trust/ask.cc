/*
 * Decides whether this machine's trust stores accept the certificate chain a server presented. Ask
 * first checks that every input is wired and that there is a chain to judge. It then runs one
 * probe per known descriptor concurrently through fanout::Over, each under its own time limit in
 * AskFamily. Answers become rows, with one unassessed row per failed probe. SettleDeferred
 * reconciles the rows, TallyOf counts them, and FindingsFrom and Verdict turn the rows and counts
 * into findings and a status.
 */
#include <exception>

#include <fmt/format.h>

#include "core/fanout/fanout.h"
#include "core/trust/internal.h"

namespace lv::trust {
namespace {

// clang-format off
std::optional<Result> Unwired(const Input& in) {
  // Each pair is a condition that must hold and the text used when it does not; the tests remove
  // one input at a time and expect the matching text.
  return report::Unwired({
      {bool(in.presented_chain), "no way to learn what the server presented was supplied, so no store could be asked about anything"},
      {bool(in.chain_complete), "no way to learn whether the presented chain was complete was supplied, so a store failing could not be told from a server failing"},
      {bool(in.presented_leaf), "no way to learn what the server's leaf was supplied, so who signed it could not be named"},
      {bool(in.other_chains), "no way to learn whether other addresses presented other chains was supplied, so one address's chain could not be told from the server's"},
      {!in.machine.os.empty(), "no platform was supplied, so a command this machine could run could not be written"},
      {!in.probes.empty(), "no probes were supplied, so nothing on this machine was asked"},
  });
}
// clang-format on

lv::Result<std::vector<report::TrustStore>> AskProbe(const Context& ctx, const Probe& probe,
                                                     const std::vector<Bytes>& chain) {
  // Exceptions from a probe become a failed Result, so a probe that throws yields an unassessed
  // row instead of escaping the fan-out.
  try {
    return probe(ctx, chain);
  } catch (const std::exception& e) {
    return Fail(fmt::format("it fell over inside this program: {}", e.what()));
  } catch (...) {
    return Fail("it fell over inside this program: an exception of unknown type");
  }
}

// asked counts every row, unassessed the rows with no trust answer, and trusting the rows
// answering yes; the number refusing is derived from these.
struct Tally {
  int asked = 0, trusting = 0, unassessed = 0, timed_out = 0;
};

Tally TallyOf(const std::vector<Row>& rows, int timed_out) {
  Tally t;
  t.asked = static_cast<int>(rows.size());
  t.timed_out = timed_out;
  for (const auto& r : rows) {
    // An empty optional means the store gave no answer. A false answer is counted in neither field
    // and is later derived as refusing.
    if (!r.store.trusts_presented_chain) {
      ++t.unassessed;
    } else if (*r.store.trusts_presented_chain) {
      ++t.trusting;
    }
  }
  return t;
}

std::vector<report::Finding> FindingsFrom(const std::optional<report::Certificate>& leaf,
                                          std::vector<Row> rows, bool whole, const Tally& t,
                                          const Machine& machine) {
  std::vector<report::Finding> out;
  if (auto authority = AuthorityOf(leaf, rows)) out.push_back(std::move(*authority));
  for (auto& row : rows) {
    if (row.store.trusts_presented_chain == false) {
      // Only refusing stores are passed to FixFor, along with whether the chain was whole and
      // whether any store trusted it. A non-empty reason it returns is appended to the row's
      // summary.
      auto [fix, why] = FixFor(whole, t.trusting > 0, machine, row.store);
      row.store.fix = std::move(fix);
      if (!why.empty()) row.summary = SummaryOf(row.store) + " - " + why;
    }
    report::Finding f;
    f.kind = report::kKindTrustStore;
    f.source = report::kSourceDetected;
    f.summary = row.summary.empty() ? SummaryOf(row.store) : row.summary;
    f.trust_store = std::move(row.store);
    out.push_back(std::move(f));
  }
  return out;
}

Result Verdict(const Tally& t, std::vector<report::Finding> findings) {
  Result r;
  r.findings = std::move(findings);
  // Example: 5 asked, 3 trusting and 0 unassessed gives 2 refusing and a fail.
  int refusing = t.asked - t.trusting - t.unassessed;
  // Any refusal fails even when other stores could not be assessed. The unknown, pass and warn
  // branches apply only when none refused.
  if (refusing > 0) {
    r.status = status::kFail;
    r.detail =
        t.unassessed > 0
            ? fmt::format("{} of {} store(s) do not trust the presented chain, and {} could not be assessed",
                          refusing, t.asked, t.unassessed)
            : fmt::format("{} of {} store(s) do not trust the presented chain", refusing, t.asked);
  } else if (t.unassessed == t.asked) {
    r.status = status::kUnknown;
    // Unknown is put down to a timeout if at least one probe timed out; otherwise it is
    // undetermined.
    r.reason = t.timed_out > 0 ? status::kTimeout : status::kUndetermined;
    r.detail = fmt::format("none of the {} store(s) found could be assessed", t.asked);
  } else if (t.unassessed == 0) {
    r.status = status::kPass;
    r.detail = fmt::format("all {} store(s) found trust the presented chain", t.asked);
  } else {
    r.status = status::kWarn;
    r.detail = fmt::format("{} of {} store(s) trust the presented chain, and {} could not be assessed",
                           t.trusting, t.asked, t.unassessed);
  }
  return r;
}

}  // namespace

Answer AskFamily(const Context& ctx, const Input& in, const Descriptor& d, const Probe& probe) {
  Answer a;
  a.descriptor = &d;
  auto allowance = fanout::LimitFor(ctx.Remaining(), in.per_probe);
  // A spent allowance records a not-attempted error and marks a timeout without calling the probe.
  if (allowance && *allowance <= std::chrono::nanoseconds::zero()) {
    a.err = Error::Of(kErrNotAttempted, std::string(kNoTimeLeft));
    a.timed_out = true;
    return a;
  }
  ScopedContext probe_ctx{ctx, allowance};
  auto stores = AskProbe(probe_ctx, probe, in.presented_chain());
  // The answer counts as timed out if the probe's own context expired, even when the probe still
  // returned stores, or if the probe returned a timeout error.
  bool expired = probe_ctx.Err() && probe_ctx.Err()->Is(kErrTimeout);
  if (stores) {
    a.stores = std::move(*stores);
  } else {
    a.err = stores.error();
    expired = expired || stores.error().Is(kErrTimeout);
  }
  a.timed_out = expired;
  return a;
}

// Builds the single unassessed row that stands for a probe that failed, named by the descriptor's
// runtime and id.
Row Unaskable(const Descriptor& d, const Error& err) {
  Row r;
  r.store.runtime = d.runtime;
  r.store.instance = d.id;
  r.store.store_form = report::kFormSystem;
  r.store.not_assessed = fmt::format("the probe could not run: {}", err.Text());
  r.store.selected_by = std::vector<std::string>{};
  r.summary = fmt::format("{} could not be asked: {}", d.runtime, err.Text());
  return r;
}

Result Ask(const Context& ctx, const Input& in) {
  if (auto r = Unwired(in)) return std::move(*r);
  if (in.plaintext) {
    return report::Unknown(status::kNothingToCheck,
                           "the target does not use TLS, so there is no certificate for any store to judge");
  }
  if (in.presented_chain().empty()) {
    return report::Unknown(
        status::kNothingToCheck,
        "no certificate from the server reached this program, so there was nothing for any store to judge");
  }
  bool whole = in.chain_complete();
  std::vector<std::pair<const Descriptor*, const Probe*>> families;
  // Families follow the order of Descriptors(), not of the probes map, and a probe key that no
  // descriptor has is never called.
  for (const auto& d : Descriptors()) {
    if (auto it = in.probes.find(d.id); it != in.probes.end()) families.emplace_back(&d, &it->second);
  }
  // Each worker writes only its own slot, so the answers keep descriptor order whatever the
  // timing.
  std::vector<Answer> answers(families.size());
  auto over = fanout::Over(static_cast<int>(families.size()), [&](int i) {
    auto slot = static_cast<std::size_t>(i);
    answers[slot] = AskFamily(ctx, in, *families[slot].first, *families[slot].second);
  });
  // If the fan-out itself fails, none of the answers are used.
  if (!over) return report::Unfinished(over.error());

  std::vector<Row> rows;
  int timed_out = 0;
  for (auto& a : answers) {
    if (a.timed_out) ++timed_out;
    if (a.err) {
      rows.push_back(Unaskable(*a.descriptor, *a.err));
      continue;
    }
    for (auto& s : a.stores) rows.push_back(Row{std::move(s), ""});
  }
  auto leaf = in.presented_leaf();
  rows = SettleDeferred(rows, leaf && leaf->self_signed);
  Tally t = TallyOf(rows, timed_out);
  // No rows remain when no descriptor matched a probe or every probe returned no stores.
  if (t.asked == 0) {
    return report::Unknown(status::kNothingToCheck,
                           "no runtime this program knows how to ask was found on this machine");
  }
  Result r = Verdict(t, FindingsFrom(leaf, std::move(rows), whole, t, in.machine));
  // The note about other chains is appended only when at least one store was assessed.
  if (int others = in.other_chains(); others > 0 && t.unassessed < t.asked) {
    r.detail += fmt::format(
        ", judged on the first address's chain, which {} other address(es) did not present", others);
  }
  return r;
}

}  // namespace lv::trust
