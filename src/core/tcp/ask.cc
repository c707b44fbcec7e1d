/*
 * Runs the TCP layer. It checks that both input ports were supplied and fetches the addresses from
 * the previous layer. It then tries each address in parallel through fanout::Over and judges the
 * collected findings into one status. Findings are stored by index, so they follow the input order
 * whichever attempts finish first.
 */
#include <fmt/format.h>

#include "core/fanout/fanout.h"
#include "core/tcp/internal.h"
#include "core/tcp/tcp.h"

namespace lv::tcp {
namespace {

// clang-format off
std::optional<report::Answer> Unwired(const Input& in) {
  // The first missing port in this list is the one reported. A missing connect is named before
  // missing addresses.
  return report::Unwired({
      {bool(in.connect), "no way to open a connection was supplied, so nothing about reachability was established"},
      {bool(in.addresses), "no way to learn the addresses was supplied, so this layer could not know what to connect to"},
  });
}
// clang-format on

// What the findings add up to, once every attempt is in.
Result Judge(const std::vector<std::string>& addresses, std::vector<report::Finding> findings) {
  std::vector<std::string> connected;
  int skipped = 0, refused = 0;
  // Each finding is assumed to carry a tcp_connect record, since TryOne produced every slot.
  for (const auto& f : findings) {
    const auto& outcome = f.tcp_connect->outcome;
    if (outcome == report::kOutcomeConnected) connected.push_back(f.tcp_connect->address);
    if (outcome == report::kOutcomeNotAttempted) ++skipped;
    if (outcome == report::kOutcomeRefusedByRule) ++refused;
  }
  int n = static_cast<int>(addresses.size());
  // One accepted connection is enough for PASS, whatever the other addresses did.
  if (!connected.empty()) {
    auto detail = fmt::format("{} of {} address(es) accepted a connection{}", connected.size(), n,
                              FamilyNote(addresses));
    return Result{{status::kPass, {}, std::move(detail), std::move(findings)}, std::move(connected)};
  }
  // Unfinished outranks FAIL, because untried addresses prove nothing. Any skip makes the reason
  // skipped_budget, and refusals alone give probe_error.
  if (skipped + refused > 0) {
    const auto& reason = skipped > 0 ? status::kSkippedBudget : status::kProbeError;
    return Result{{status::kUnknown, reason, NotFinishedDetail(skipped, refused, n), std::move(findings)},
                  {}};
  }
  auto detail = fmt::format("none of the {} address(es) this name resolved to accepted a connection{}", n,
                            FamilyNote(addresses));
  return Result{{status::kFail, {}, std::move(detail), std::move(findings)}, {}};
}

}  // namespace

Result Ask(const Context& ctx, const Input& in) {
  if (auto unwired = Unwired(in)) return Result{std::move(*unwired)};
  // Nullopt means the previous layer established nothing. An empty list means the name resolved to
  // nothing. Each gets its own detail.
  auto addresses = in.addresses();
  if (!addresses) {
    return Result{report::Unknown(
        status::kNothingToCheck,
        "the layer before this one established no addresses, so there was nothing to connect to")};
  }
  if (addresses->empty()) {
    return Result{report::Unknown(status::kNothingToCheck,
                                  "the name resolved to no address, so there was nothing to connect to")};
  }
  // Sized in advance so that each worker writes only its own slot, and no two workers touch the
  // same element.
  std::vector<report::Finding> findings(addresses->size());
  auto over = fanout::Over(static_cast<int>(addresses->size()), [&](int i) {
    auto slot = static_cast<std::size_t>(i);
    findings[slot] = TryOne(ctx, in, (*addresses)[slot]);
  });
  // If the fan-out fails, the partial findings are dropped in favour of the Unfinished answer.
  if (!over) return Result{report::Unfinished(over.error())};
  return Judge(*addresses, std::move(findings));
}

}  // namespace lv::tcp
