#include "adapter/pac/resolver.h"

namespace lv::pac {

pac::Result ToResult(wire::Record r) {
  pac::Result out;
  out.Outcome = std::move(r.Outcome);
  if (out.Outcome == kAnswered) out.Directives = ParseDirectives(r.Raw);
  out.Raw = std::move(r.Raw);
  out.Detail = std::move(r.Detail);
  out.UsedRandomness = r.UsedRandomness;
  out.UsedClock = r.UsedClock;
  out.Unanswered = std::move(r.Unanswered);
  out.Asked = std::move(r.Asked);
  out.LookupsExhausted = r.LookupsExhausted;
  out.LookupsFailed = r.LookupsFailed;
  return out;
}

proxy::EvaluatePort Resolver(Fetcher fetch, Evaluator evaluate, std::string targetURL, std::string targetHost) {
  return [fetch = std::move(fetch), evaluate = std::move(evaluate), targetURL = std::move(targetURL),
          targetHost = std::move(targetHost)](const Context& ctx, const std::string& address) {
    proxy::ScriptAnswer a;
    if (!fetch) {
      a.Detail = "this build has no way to fetch an automatic configuration script, which is a gap in linkvetter rather "
                 "than anything about this machine";
      return a;
    }
    auto text = fetch(ctx, address);
    if (!text) {
      a.Detail = text.error().Text();
      return a;
    }
    a.Fetched = true;
    if (evaluate) a.Result = ToResult(evaluate(ctx, *text, targetURL, targetHost));
    return a;
  };
}

}  // namespace lv::pac
