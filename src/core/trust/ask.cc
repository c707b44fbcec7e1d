#include <exception>

#include <fmt/format.h>

#include "core/fanout/fanout.h"
#include "core/status/unknown.h"
#include "core/trust/internal.h"

namespace lv::trust {
namespace {

constexpr auto unknown = status::Unknown<Result>;

// clang-format off
std::optional<Result> unwired(const Input& in) {
  return status::Unwired<Result>({
      {bool(in.PresentedChain), "no way to learn what the server presented was supplied, so no store could be asked about anything"},
      {bool(in.ChainComplete), "no way to learn whether the presented chain was complete was supplied, so a store failing could not be told from a server failing"},
      {bool(in.PresentedLeaf), "no way to learn what the server's leaf was supplied, so who signed it could not be named"},
      {bool(in.OtherChains), "no way to learn whether other addresses presented other chains was supplied, so one address's chain could not be told from the server's"},
      {!in.Machine.OS.empty(), "no platform was supplied, so a command this machine could run could not be written"},
      {!in.Probes.empty(), "no probes were supplied, so nothing on this machine was asked"},
  });
}
// clang-format on

lv::Result<std::vector<report::TrustStore>> askProbe(const Context& ctx, const Probe& probe,
                                                     const std::vector<Bytes>& chain) {
  try {
    return probe(ctx, chain);
  } catch (const std::exception& e) {
    return Fail(fmt::format("it fell over inside this program: {}", e.what()));
  } catch (...) {
    return Fail("it fell over inside this program: an exception of unknown type");
  }
}

struct Tally {
  int asked = 0, trusting = 0, unassessed = 0, timedOut = 0;
};

Tally tally(const std::vector<Row>& rows, int timedOut) {
  Tally t;
  t.asked = static_cast<int>(rows.size());
  t.timedOut = timedOut;
  for (const auto& r : rows) {
    if (!r.store.TrustsPresentedChain) {
      ++t.unassessed;
    } else if (*r.store.TrustsPresentedChain) {
      ++t.trusting;
    }
  }
  return t;
}

std::vector<report::Finding> findingsFrom(const std::optional<report::Certificate>& leaf,
                                          std::vector<Row> rows, bool whole, const Tally& t,
                                          const Machine& machine) {
  std::vector<report::Finding> out;
  if (auto authority = authorityOf(leaf, rows)) out.push_back(std::move(*authority));
  for (auto& row : rows) {
    if (row.store.TrustsPresentedChain == false) {
      auto [fix, why] = fixFor(whole, t.trusting > 0, machine, row.store);
      row.store.Fix = std::move(fix);
      if (!why.empty()) row.summary = summaryOf(row.store) + " - " + why;
    }
    report::Finding f;
    f.Kind = report::KindTrustStore;
    f.Source = report::SourceDetected;
    f.Summary = row.summary.empty() ? summaryOf(row.store) : row.summary;
    f.TrustStore = std::move(row.store);
    out.push_back(std::move(f));
  }
  return out;
}

Result verdict(const Tally& t, std::vector<report::Finding> findings) {
  Result r;
  r.Findings = std::move(findings);
  int refusing = t.asked - t.trusting - t.unassessed;
  if (refusing > 0) {
    r.Status = status::FAIL;
    r.Detail =
        t.unassessed > 0
            ? fmt::format("{} of {} store(s) do not trust the presented chain, and {} could not be assessed",
                          refusing, t.asked, t.unassessed)
            : fmt::format("{} of {} store(s) do not trust the presented chain", refusing, t.asked);
  } else if (t.unassessed == t.asked) {
    r.Status = status::UNKNOWN;
    r.Reason = t.timedOut > 0 ? status::Timeout : status::Undetermined;
    r.Detail = fmt::format("none of the {} store(s) found could be assessed", t.asked);
  } else if (t.unassessed == 0) {
    r.Status = status::PASS;
    r.Detail = fmt::format("all {} store(s) found trust the presented chain", t.asked);
  } else {
    r.Status = status::WARN;
    r.Detail = fmt::format("{} of {} store(s) trust the presented chain, and {} could not be assessed",
                           t.trusting, t.asked, t.unassessed);
  }
  return r;
}

}  // namespace

Answer askFamily(const Context& ctx, const Input& in, const Descriptor& d, const Probe& probe) {
  Answer a;
  a.descriptor = &d;
  auto allowance = fanout::LimitFor(ctx.Remaining(), in.PerProbe);
  if (allowance && *allowance <= std::chrono::nanoseconds::zero()) {
    a.err = Error::Of(errNoTimeLeft);
    a.timedOut = true;
    return a;
  }
  auto [probeCtx, release] = allowance ? Context::WithTimeout(ctx, *allowance) : Context::WithCancel(ctx);
  auto stores = askProbe(probeCtx, probe, in.PresentedChain());
  bool expired = probeCtx.Err() && probeCtx.Err()->Is(ErrDeadlineExceeded);
  release();
  if (stores) {
    a.stores = std::move(*stores);
  } else {
    a.err = stores.error();
    expired = expired || stores.error().Is(ErrDeadlineExceeded);
  }
  a.timedOut = expired;
  return a;
}

Row unaskable(const Descriptor& d, const Error& err) {
  Row r;
  r.store.Runtime = d.Runtime;
  r.store.Instance = d.ID;
  r.store.StoreForm = report::FormSystem;
  r.store.NotAssessed = fmt::format("the probe could not run: {}", err.Text());
  r.store.SelectedBy = std::vector<std::string>{};
  r.summary = fmt::format("{} could not be asked: {}", d.Runtime, err.Text());
  return r;
}

Result Ask(const Context& ctx, const Input& in) {
  if (auto r = unwired(in)) return std::move(*r);
  if (in.Plaintext) {
    return unknown(status::NothingToCheck,
                   "the target does not use TLS, so there is no certificate for any store to judge");
  }
  if (in.PresentedChain().empty()) {
    return unknown(
        status::NothingToCheck,
        "no certificate from the server reached this program, so there was nothing for any store to judge");
  }
  bool whole = in.ChainComplete();
  std::vector<std::pair<const Descriptor*, const Probe*>> families;
  for (const auto& d : Descriptors()) {
    if (auto it = in.Probes.find(d.ID); it != in.Probes.end()) families.emplace_back(&d, &it->second);
  }
  std::vector<Answer> answers(families.size());
  auto over = fanout::Over(static_cast<int>(families.size()), [&](int i) {
    auto slot = static_cast<std::size_t>(i);
    answers[slot] = askFamily(ctx, in, *families[slot].first, *families[slot].second);
  });
  if (!over) return status::Unfinished<Result>(over.error());

  std::vector<Row> rows;
  int timedOut = 0;
  for (auto& a : answers) {
    if (a.timedOut) ++timedOut;
    if (a.err) {
      rows.push_back(unaskable(*a.descriptor, *a.err));
      continue;
    }
    for (auto& s : a.stores) rows.push_back(Row{std::move(s), ""});
  }
  auto leaf = in.PresentedLeaf();
  rows = settleDeferred(rows, leaf && leaf->SelfSigned);
  Tally t = tally(rows, timedOut);
  if (t.asked == 0) {
    return unknown(status::NothingToCheck,
                   "no runtime this program knows how to ask was found on this machine");
  }
  Result r = verdict(t, findingsFrom(leaf, std::move(rows), whole, t, in.Machine));
  if (int others = in.OtherChains(); others > 0 && t.unassessed < t.asked) {
    r.Detail += fmt::format(
        ", judged on the first address's chain, which {} other address(es) did not present", others);
  }
  return r;
}

}  // namespace lv::trust
