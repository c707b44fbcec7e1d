#include <array>
#include <utility>

#include <fmt/format.h>

#include "core/fanout/fanout.h"
#include "core/tcp/internal.h"

namespace lv::tcp {
namespace {

using std::chrono::nanoseconds;

// Tested in this order; any other error reads as a reset.
const std::array<std::pair<const ErrorId*, const report::ConnectOutcome*>, 4> kOutcomes{{
    {&ErrRefusedByRule, &report::OutcomeRefusedByRule},
    {&ErrRefused, &report::OutcomeRefused},
    {&ErrTimeout, &report::OutcomeTimeout},
    {&ErrUnreachable, &report::OutcomeUnreachable},
}};

report::Finding findingFor(const std::string& address, int port, const report::ConnectOutcome& outcome,
                           std::int64_t ms) {
  report::Finding f;
  f.Kind = report::KindTCPConnect;
  f.Summary = fmt::format("{} on port {}: {}", address, port, outcome.Meaning());
  f.Source = report::SourceDetected;
  f.TCPConnect = report::TCPConnect{address, port, outcome, ms};
  return f;
}

std::int64_t wholeMilliseconds(report::Instant::duration elapsed) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return ms < 0 ? 0 : ms;
}

}  // namespace

report::ConnectOutcome outcomeOf(const Error* err) {
  if (!err) return report::OutcomeConnected;
  for (const auto& [id, outcome] : kOutcomes) {
    if (err->Is(*id)) return *outcome;
  }
  return report::OutcomeReset;
}

report::Finding tryOne(const Context& ctx, const Input& in, const std::string& address) {
  // The deadline and the time each attempt took are both read on the context's monotonic clock.
  auto allowance = fanout::LimitFor(ctx.Remaining(), in.PerAddress);
  if (allowance && *allowance <= nanoseconds::zero()) {
    return findingFor(address, in.Port, report::OutcomeNotAttempted, 0);
  }
  auto [attemptCtx, release] = allowance ? Context::WithTimeout(ctx, *allowance) : Context::WithCancel(ctx);
  const auto started = ctx.Now();
  auto conn = in.Connect(attemptCtx, address, in.Port);
  const auto elapsed = ctx.Now() - started;
  if (conn && *conn) (*conn)->Close();  // nothing is ever sent on it
  release();

  auto outcome = outcomeOf(conn ? nullptr : &conn.error());
  std::int64_t ms = outcome == report::OutcomeRefusedByRule ? 0 : wholeMilliseconds(elapsed);
  return findingFor(address, in.Port, outcome, ms);
}

}  // namespace lv::tcp
