/*
 * Turns one connection attempt to one address into a report finding. TryOne bounds the attempt by
 * whichever is tighter, the context's remaining time or the per-address limit, and times the
 * connect call on the context clock. It closes any connection that opens and maps the returned
 * error to an outcome through OutcomeOf. FindingFor then packs the address, port, outcome and
 * whole milliseconds into a finding.
 */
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
    {&kErrRefusedByRule, &report::kOutcomeRefusedByRule},
    {&kErrRefused, &report::kOutcomeRefused},
    {&kErrTimeout, &report::kOutcomeTimeout},
    {&kErrUnreachable, &report::kOutcomeUnreachable},
}};

report::Finding FindingFor(const std::string& address, int port, const report::ConnectOutcome& outcome,
                           std::int64_t ms) {
  report::Finding f;
  f.kind = report::kKindTcpConnect;
  f.summary = fmt::format("{} on port {}: {}", address, port, outcome.Meaning());
  f.source = report::kSourceDetected;
  f.tcp_connect = report::TCPConnect{address, port, outcome, ms};
  return f;
}

std::int64_t WholeMilliseconds(report::Instant::duration elapsed) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  // A negative duration, for example -3 ms, is reported as 0.
  return ms < 0 ? 0 : ms;
}

}  // namespace

// A null error means the connect succeeded. Otherwise the first entry in kOutcomes whose id the
// error matches decides the outcome, so an error that matches both refused-by-rule and refused
// reads as refused-by-rule.
report::ConnectOutcome OutcomeOf(const Error* err) {
  if (!err) return report::kOutcomeConnected;
  for (const auto& [id, outcome] : kOutcomes) {
    if (err->Is(*id)) return *outcome;
  }
  return report::kOutcomeReset;
}

report::Finding TryOne(const Context& ctx, const Input& in, const std::string& address) {
  // The deadline and the time each attempt took are both read on the context's monotonic clock.
  auto allowance = fanout::LimitFor(ctx.Remaining(), in.per_address);
  // An allowance that is already spent skips the connect call and reports not attempted with 0 ms.
  // With no limit at all (nullopt), the attempt always runs.
  if (allowance && *allowance <= nanoseconds::zero()) {
    return FindingFor(address, in.port, report::kOutcomeNotAttempted, 0);
  }
  ScopedContext attempt_ctx{ctx, allowance};
  const auto started = ctx.Now();
  auto conn = in.connect(attempt_ctx, address, in.port);
  const auto elapsed = ctx.Now() - started;
  if (conn && *conn) (*conn)->Close();  // nothing is ever sent on it

  auto outcome = OutcomeOf(conn ? nullptr : &conn.error());
  // A refusal by the run's own rule is reported as 0 ms, whatever the call took.
  std::int64_t ms = outcome == report::kOutcomeRefusedByRule ? 0 : WholeMilliseconds(elapsed);
  return FindingFor(address, in.port, outcome, ms);
}

}  // namespace lv::tcp
