/*
 * Runs the layer's TLS handshake against every address the connection layer reported as accepting,
 * in parallel through fanout, then grades the outcomes. Ask first rules out unwired ports, a
 * plaintext target, no address knowledge and an empty address list, and none of these calls shake.
 * Each TryOne works under its own context bounded by fanout::LimitFor. An address with no time
 * left gets a not-attempted outcome without a handshake. A fault escaping any attempt makes the
 * whole layer unfinished instead of graded.
 */
#include "core/fanout/fanout.h"
#include "core/handshake/grade.h"
#include "core/handshake/internal.h"

namespace lv::handshake {
namespace {

// clang-format off
std::optional<report::Answer> Unwired(const Input& in) {
  // A missing shake is reported ahead of a missing address source, so with both missing the
  // shake's text is given.
  return report::Unwired({
      {bool(in.shake), "no way to complete a handshake was supplied, so nothing about TLS was established"},
      {bool(in.addresses), "no way to learn the addresses was supplied, so this layer could not know what to connect to"},
  });
}
// clang-format on

}  // namespace

Outcome TryOne(const Context& ctx, const Input& in, const std::string& address) {
  // The same allowance as a connection attempt of layer L3: the smaller of the per-address limit and
  // what the layer has left, taken from the context's own (monotonic) deadline.
  auto allowance = fanout::LimitFor(ctx.Remaining(), in.per_address);
  // A zero allowance means the layer's deadline has passed: shake is never called and the outcome
  // carries kErrNotAttempted with no certificates.
  if (allowance && *allowance <= std::chrono::nanoseconds::zero()) {
    return Outcome{address, {}, Error::Of(kErrNotAttempted, std::string(kNoBudgetLeft))};
  }
  ScopedContext attempt_ctx{ctx, allowance};
  auto shaken = in.shake(attempt_ctx, address, in.port, in.server_name);
  if (!shaken) return Outcome{address, {}, shaken.error()};
  return Outcome{address, std::move(*shaken), std::nullopt};
}

Result Ask(const Context& ctx, const Input& in) {
  if (auto unwired = Unwired(in)) return Result{std::move(*unwired)};
  if (in.plaintext) {
    return Result{report::Unknown(
        status::kNothingToCheck,
        "the target was given as an http:// address, which does not use TLS, so no handshake was attempted - give the https:// address to diagnose TLS")};
  }
  auto addresses = in.addresses();
  if (!addresses) {
    return Result{report::Unknown(
        status::kNothingToCheck,
        "nothing was established about which addresses accepted a connection, so there was nothing to hand shake with")};
  }
  if (addresses->empty()) {
    return Result{
        report::Unknown(status::kNothingToCheck,
                        "no address accepted a connection, so there was nothing to hand shake with")};
  }
  // Outcomes are sized before the fan-out so each attempt writes only its own index, which needs
  // no lock.
  std::vector<Outcome> outcomes(addresses->size());
  auto over = fanout::Over(static_cast<int>(addresses->size()), [&](int i) {
    auto slot = static_cast<std::size_t>(i);
    outcomes[slot] = TryOne(ctx, in, (*addresses)[slot]);
  });
  // One faulting attempt replaces the graded result with an unfinished one carrying the fault's
  // text.
  if (!over) return Result{report::Unfinished(over.error())};
  return Grade(outcomes, in);
}

}  // namespace lv::handshake
