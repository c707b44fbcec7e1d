/*
 * Turns one script into the proxy layer's ScriptAnswer. The port fetches the script at an address,
 * evaluates it for the target URL and host fixed when the port was made, and converts the
 * evaluator's wire record into a pac::Result.
 */
#include "adapter/pac/resolver.h"

namespace lv::pac {

pac::Result ToResult(wire::Record r) {
  pac::Result out;
  out.outcome = std::move(r.outcome);
  // Only an answered record has entries to parse; every other outcome leaves directives as they
  // were built.
  if (out.outcome == kAnswered) out.directives = ParseDirectives(r.raw);
  out.raw = std::move(r.raw);
  out.detail = std::move(r.detail);
  out.used_randomness = r.used_randomness;
  out.used_clock = r.used_clock;
  out.unanswered = std::move(r.unanswered);
  out.asked = std::move(r.asked);
  out.lookups_exhausted = r.lookups_exhausted;
  out.lookups_failed = r.lookups_failed;
  return out;
}

proxy::EvaluatePort Resolver(Fetcher fetch, Evaluator evaluate, std::string target_url,
                             std::string target_host) {
  return [fetch = std::move(fetch), evaluate = std::move(evaluate), target_url = std::move(target_url),
          target_host = std::move(target_host)](const Context& ctx, const std::string& address) {
    proxy::ScriptAnswer a;
    // Without a fetcher the answer carries only this detail and never a result.
    if (!fetch) {
      a.detail =
          "this build has no way to fetch an automatic configuration script, which is a gap in linkvetter rather than anything about this machine";
      return a;
    }
    auto text = fetch(ctx, address);
    if (!text) {
      a.detail = text.error().Text();
      return a;
    }
    // Set before evaluating, so a fetched script reports fetched even when there is no evaluator
    // and so no result.
    a.fetched = true;
    if (evaluate) a.result = ToResult(evaluate(ctx, *text, target_url, target_host));
    return a;
  };
}

}  // namespace lv::pac
