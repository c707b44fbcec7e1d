#include <fmt/format.h>

#include "core/fanout/fanout.h"
#include "core/status/unknown.h"
#include "core/tcp/internal.h"
#include "core/tcp/tcp.h"

namespace lv::tcp {
namespace {

constexpr auto unknown = status::Unknown<Result>;

// clang-format off
std::optional<Result> unwired(const Input& in) {
  return status::Unwired<Result>({
      {bool(in.Connect), "no way to open a connection was supplied, so nothing about reachability was established"},
      {bool(in.Addresses), "no way to learn the addresses was supplied, so this layer could not know what to connect to"},
  });
}
// clang-format on

// What the findings add up to, once every attempt is in.
Result judge(const std::vector<std::string>& addresses, std::vector<report::Finding> findings) {
  std::vector<std::string> connected;
  int skipped = 0, refused = 0;
  for (const auto& f : findings) {
    const auto& outcome = f.TCPConnect->Outcome;
    if (outcome == report::OutcomeConnected) connected.push_back(f.TCPConnect->Address);
    if (outcome == report::OutcomeNotAttempted) ++skipped;
    if (outcome == report::OutcomeRefusedByRule) ++refused;
  }
  int n = static_cast<int>(addresses.size());
  if (!connected.empty()) {
    auto detail = fmt::format("{} of {} address(es) accepted a connection{}", connected.size(), n,
                              familyNote(addresses));
    return Result{status::PASS, {}, std::move(detail), std::move(findings), std::move(connected)};
  }
  if (skipped + refused > 0) {
    const auto& reason = skipped > 0 ? status::SkippedBudget : status::ProbeError;
    return Result{status::UNKNOWN, reason, notFinishedDetail(skipped, refused, n), std::move(findings), {}};
  }
  auto detail = fmt::format("none of the {} address(es) this name resolved to accepted a connection{}", n,
                            familyNote(addresses));
  return Result{status::FAIL, {}, std::move(detail), std::move(findings), {}};
}

}  // namespace

Result Ask(const Context& ctx, const Input& in) {
  if (auto r = unwired(in)) return std::move(*r);
  auto addresses = in.Addresses();
  if (!addresses) {
    return unknown(status::NothingToCheck,
                   "the layer before this one established no addresses, so there was nothing to connect to");
  }
  if (addresses->empty()) {
    return unknown(status::NothingToCheck,
                   "the name resolved to no address, so there was nothing to connect to");
  }
  std::vector<report::Finding> findings(addresses->size());
  auto over = fanout::Over(static_cast<int>(addresses->size()), [&](int i) {
    auto slot = static_cast<std::size_t>(i);
    findings[slot] = tryOne(ctx, in, (*addresses)[slot]);
  });
  if (!over) return status::Unfinished<Result>(over.error());
  return judge(*addresses, std::move(findings));
}

}  // namespace lv::tcp
