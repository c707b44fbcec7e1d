#include "adapter/pac/live.h"

#include <ctime>

#include "adapter/pac/fence.h"

namespace lv::pac {

namespace {

// The system clock, with this process's time zone at that moment.
Moment SystemNow() {
  Moment m;
  m.Utc = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  m.LocalOffset = LocalOffset(static_cast<std::time_t>(m.Utc.time_since_epoch().count()));
  return m;
}

}  // namespace

Isolated LiveIsolated(Resolve resolve, std::string program) {
  Isolated iso;
  iso.Start = StartSelf();
  iso.Sandbox = LiveSandbox();
  iso.Sandbox.Ports.Resolve = std::move(resolve);
  iso.Sandbox.Ports.Now = SystemNow;
  iso.Program = std::move(program);
  return iso;
}

proxy::EvaluatePort LiveEvaluate(dial::Permission mayReach, Resolve resolve, std::string program, std::string url,
                                 std::string host) {
  auto iso = std::make_shared<Isolated>(LiveIsolated(std::move(resolve), std::move(program)));
  Evaluator evaluate = [iso](const Context& ctx, std::string_view source, const std::string& u, const std::string& h) {
    return iso->Evaluate(ctx, source, u, h);
  };
  return Resolver(Fetch(std::move(mayReach), kFetchMax), std::move(evaluate), std::move(url), std::move(host));
}

}  // namespace lv::pac
