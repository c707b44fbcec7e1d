/*
 * Builds the live PAC wiring: an Isolated evaluator that starts this program's own executable
 * under the live sandbox limits, with the given resolver and the system clock, and an Evaluate
 * port that fetches a script under the given permission and hands it to that evaluator.
 */
#include "adapter/pac/live.h"

#include <ctime>

#include "adapter/pac/fence.h"

namespace lv::pac {

namespace {

// The system clock, with this process's time zone at that moment.
Moment SystemNow() {
  Moment m;
  m.utc = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  // The offset is computed for the floored second itself, so utc and local_offset describe the
  // same moment.
  m.local_offset = LocalOffset(static_cast<std::time_t>(m.utc.time_since_epoch().count()));
  return m;
}

}  // namespace

Isolated LiveIsolated(Resolve resolve, std::string program) {
  Isolated iso;
  iso.start = StartSelf();
  iso.sandbox = LiveSandbox();
  iso.sandbox.ports.resolve = std::move(resolve);
  iso.sandbox.ports.now = SystemNow;
  iso.program = std::move(program);
  return iso;
}

proxy::EvaluatePort LiveEvaluate(dial::Permission may_reach, Resolve resolve, std::string program,
                                 std::string url, std::string host) {
  // Shared, so every copy of the Evaluator held by the returned port uses one Isolated.
  auto iso = std::make_shared<Isolated>(LiveIsolated(std::move(resolve), std::move(program)));
  Evaluator evaluate = [iso](const Context& ctx, std::string_view source, const std::string& u,
                             const std::string& h) { return iso->Evaluate(ctx, source, u, h); };
  return Resolver(Fetch(std::move(may_reach), kFetchMax), std::move(evaluate), std::move(url),
                  std::move(host));
}

}  // namespace lv::pac
