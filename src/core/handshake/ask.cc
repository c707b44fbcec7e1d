#include "core/fanout/fanout.h"
#include "core/handshake/grade.h"
#include "core/handshake/internal.h"
#include "core/status/unknown.h"

namespace lv::handshake {
namespace {

constexpr auto unknown = status::Unknown<Result>;

// clang-format off
std::optional<Result> unwired(const Input& in) {
  return status::Unwired<Result>({
      {bool(in.Shake), "no way to complete a handshake was supplied, so nothing about TLS was established"},
      {bool(in.Addresses), "no way to learn the addresses was supplied, so this layer could not know what to connect to"},
  });
}
// clang-format on

}  // namespace

Outcome tryOne(const Context& ctx, const Input& in, const std::string& address) {
  // The same allowance as a connection attempt of layer L3: the smaller of the per-address limit and
  // what the layer has left, taken from the context's own (monotonic) deadline.
  auto allowance = fanout::LimitFor(ctx.Remaining(), in.PerAddress);
  if (allowance && *allowance <= std::chrono::nanoseconds::zero()) {
    return Outcome{address, {}, Error::Of(errNotAttempted)};
  }
  auto [attemptCtx, release] = allowance ? Context::WithTimeout(ctx, *allowance) : Context::WithCancel(ctx);
  auto shaken = in.Shake(attemptCtx, address, in.Port, in.ServerName);
  release();
  if (!shaken) return Outcome{address, {}, shaken.error()};
  return Outcome{address, std::move(*shaken), std::nullopt};
}

Result Ask(const Context& ctx, const Input& in) {
  if (auto r = unwired(in)) return std::move(*r);
  if (in.Plaintext) {
    return unknown(status::NothingToCheck,
                   "the target was given as an http:// address, which does not use TLS, so no handshake was "
                   "attempted - give the https:// address to diagnose TLS");
  }
  auto addresses = in.Addresses();
  if (!addresses) {
    return unknown(status::NothingToCheck,
                   "nothing was established about which addresses accepted a connection, so there was "
                   "nothing to hand shake with");
  }
  if (addresses->empty()) {
    return unknown(status::NothingToCheck,
                   "no address accepted a connection, so there was nothing to hand shake with");
  }
  std::vector<Outcome> outcomes(addresses->size());
  auto over = fanout::Over(static_cast<int>(addresses->size()), [&](int i) {
    auto slot = static_cast<std::size_t>(i);
    outcomes[slot] = tryOne(ctx, in, (*addresses)[slot]);
  });
  if (!over) return status::Unfinished<Result>(over.error());
  return Grade(outcomes, in);
}

}  // namespace lv::handshake
