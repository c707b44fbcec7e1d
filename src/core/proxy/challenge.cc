// The last step of the proxy layer: each proxy the URL would go through is asked, without
// credentials, whether it wants some; a proxy that cannot be reached fails the layer.
#include <fmt/format.h>

#include "core/proxy/layer_internal.h"

namespace lv::proxy {
namespace {

// clang-format off
constexpr std::string_view kNoPort = "this run was given no way to ask a proxy whether it wants credentials, which is a gap in linkvetter rather than anything about this machine";
// Each of these fills a detail that would otherwise be empty, so every challenge finding explains
// itself.
constexpr std::string_view kNoWhy = "linkvetter did not ask this proxy and did not record why, which is a gap here rather than anything about this machine";
constexpr std::string_view kNoStatus = "linkvetter asked this proxy and did not record what it answered, which is a gap here rather than anything about this machine";
constexpr std::string_view kCarried407 = "the configuration naming this proxy carries a credential, which linkvetter cut off where it read it and did not send - so this proxy may well accept the one this machine holds";
constexpr std::string_view kNoScheme407 = "this proxy demanded credentials without naming a single way of supplying them, so there is nothing here to say which kind it wants";
constexpr std::string_view kNot407 = "only a 407 answers whether a proxy wants credentials, and this code says something else - so what it means for this URL is outside what this run established";
constexpr std::string_view kOneChallenged = "the proxy this URL goes through demands credentials before it will pass a request, and this run offered none - so whether this URL can be reached through it was not established";
constexpr std::string_view kManyChallenged = "{} of the proxies this URL goes through demands credentials before it will pass a request, and this run offered none - so whether this URL can be reached through it was not established";
constexpr std::string_view kCarriedTail = ", and the configuration naming it carries a credential linkvetter cut off where it read it, so this machine may not be missing anything";
// clang-format on

ChallengeAnswer AskOne(const Context& ctx, const Input& in, const Endpoint& e) {
  // A skipped endpoint is never sent to the port. Its skip reason becomes the detail, with asked
  // left false.
  if (e.skip) return ChallengeAnswer{.detail = *e.skip};
  if (!in.challenge) return ChallengeAnswer{.detail = std::string(kNoPort)};
  ChallengeAnswer a = in.challenge(ctx, ChallengeRequest{e.address, e.query, e.authority});
  // A port that did not ask and gave no reason still leaves a non-empty detail.
  if (!a.asked && a.detail.empty()) a.detail = std::string(kNoWhy);
  // An answer claiming to have asked but with status 0 is turned into a not-asked answer that
  // keeps only unreached. It then counts neither as challenged nor, unless unreached is set, as
  // unreachable.
  if (a.asked && a.status == 0)
    a = ChallengeAnswer{.detail = std::string(kNoStatus), .unreached = a.unreached};
  return a;
}

report::Finding FindingOf(const Endpoint& e, const ChallengeAnswer& a, const Target& t) {
  report::ProxyChallenge b{.endpoint = e.address,
                           .named_by = e.named_by,
                           .asked = a.asked,
                           .detail = a.detail,
                           .carried_credentials = e.carried_credentials};
  auto target = layer_internal::TargetText(t);
  std::string summary;
  // Query, status and schemes are copied only for asked answers.
  if (a.asked) {
    b.query = e.query;
    b.status = a.status;
    b.schemes = a.schemes;
    // Only a 407 answer is treated as a demand for credentials.
    if (a.status == 407) {
      if (e.carried_credentials) b.caveats.emplace_back(kCarried407);
      if (a.schemes.empty()) b.caveats.emplace_back(kNoScheme407);
      summary =
          fmt::format("a proxy {} goes through demands credentials before it will pass a request", target);
    } else {
      // Any other asked status, such as 200, gets the kNot407 caveat and a summary quoting the
      // code.
      b.caveats.emplace_back(kNot407);
      summary = fmt::format("a proxy {} goes through answered {} when asked whether it wants credentials",
                            target, a.status);
    }
  } else {
    summary =
        fmt::format("a proxy this machine would use for {} was not asked whether it wants credentials - {}",
                    target, a.detail);
  }
  report::Finding f{
      .kind = report::kKindProxyChallenge, .summary = summary, .source = report::kSourceDetected};
  f.proxy_challenge = std::move(b);
  return f;
}

// Picks singular or plural wording: a count of 1 gives "the proxy ... the row below", and 2 gives
// "2 of the proxies ... the rows below".
std::string Counted(int count, std::string_view outcome, std::string_view consequence) {
  if (count == 1) {
    return fmt::format("the proxy this URL goes through {}, {} - the row below says what happened", outcome,
                       consequence);
  }
  return fmt::format("{} of the proxies this URL goes through {}, {} - the rows below say what happened",
                     count, outcome, consequence);
}

}  // namespace

Result Challenge(const Context& ctx, const Input& in, Result result) {
  // With no endpoints, the status, findings and detail from Ask are returned unchanged.
  if (result.endpoints.empty()) return result;
  int challenged = 0, carried = 0, refused = 0, silent = 0;
  // One challenge finding is appended per endpoint, in endpoint order, after the findings Ask
  // already produced.
  for (const auto& e : result.endpoints) {
    auto a = AskOne(ctx, in, e);
    result.findings.push_back(FindingOf(e, a, in.target));
    if (a.asked && a.status == 407) {
      ++challenged;
      carried += e.carried_credentials ? 1 : 0;
    }
    // Refused and silent are counted only when the proxy was not asked; an answered proxy never
    // counts as unreachable.
    refused += !a.asked && a.unreached == "refused" ? 1 : 0;
    silent += !a.asked && a.unreached == "silent" ? 1 : 0;
  }
  // Precedence is refused, then challenged, then silent: one refused proxy fails the layer even if
  // others demanded credentials. When none applies, Ask's grade stands.
  if (refused > 0) {
    result.status = status::kFail;
    // A fail carries no reason, so any reason Ask set is cleared.
    result.reason = {};
    result.detail = Counted(refused, "could not be connected to",
                            "so a program set to use that proxy does not reach this URL through it");
  } else if (challenged > 0) {
    result.status = status::kUnknown;
    result.reason = status::kCredentialsRequired;
    result.detail = challenged == 1 ? std::string(kOneChallenged) : fmt::format(kManyChallenged, challenged);
    // The tail is added when at least one challenged proxy carried a credential that was cut off
    // before asking.
    if (carried > 0) result.detail += kCarriedTail;
  } else if (silent > 0) {
    result.status = status::kUnknown;
    result.reason = status::kTimeout;
    result.detail = Counted(silent, "did not answer in the time this run allows",
                            "so whether this URL can be reached through that proxy was not established");
  }
  return result;
}

}  // namespace lv::proxy
