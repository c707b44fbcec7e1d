#include "core/fanout/fanout.h"
#include "core/handshake/grade.h"
#include "core/handshake/internal.h"

namespace lv::handshake {
namespace {

Result unknown(const status::Reason& reason, std::string detail) {
  Result r;
  r.Status = status::UNKNOWN;
  r.Reason = reason;
  r.Detail = std::move(detail);
  return r;
}

// The first missing port, in words; empty when all are wired.
std::string missingPort(const Input& in) {
  if (!in.Shake) return "no way to complete a handshake was supplied, so nothing about TLS was established";
  if (!in.Now) return "no clock was supplied, so the time each handshake took could not be established";
  if (!in.Addresses) {
    return "no way to learn the addresses was supplied, so this layer could not know what to connect to";
  }
  return "";
}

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
  if (auto missing = missingPort(in); !missing.empty())
    return unknown(status::ProbeError, std::move(missing));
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
  if (!over) return unknown(status::ProbeError, "this layer could not finish: " + over.error().Text());
  return Grade(outcomes, in);
}

}  // namespace lv::handshake
