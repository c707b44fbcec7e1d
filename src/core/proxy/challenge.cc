// The last step of the proxy layer: each proxy the URL would go through is asked, without
// credentials, whether it wants some; a proxy that cannot be reached fails the layer.
#include <fmt/format.h>

#include "core/proxy/layer_internal.h"

namespace lv::proxy {
namespace {

// clang-format off
constexpr std::string_view kNoPort = "this run was given no way to ask a proxy whether it wants credentials, which is a gap in linkvetter rather than anything about this machine";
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
  if (!e.Skip.empty()) return ChallengeAnswer{.Detail = e.Skip};
  if (!in.Challenge) return ChallengeAnswer{.Detail = std::string(kNoPort)};
  ChallengeAnswer a = in.Challenge(ctx, ChallengeRequest{e.Address, e.Query, e.Authority});
  if (!a.Asked && a.Detail.empty()) a.Detail = std::string(kNoWhy);
  if (a.Asked && a.Status == 0) a = ChallengeAnswer{.Detail = std::string(kNoStatus), .Unreached = a.Unreached};
  return a;
}

report::Finding FindingOf(const Endpoint& e, const ChallengeAnswer& a, const Target& t) {
  report::ProxyChallenge b{.Endpoint = e.Address, .NamedBy = e.NamedBy, .Asked = a.Asked, .Detail = a.Detail,
                           .CarriedCredentials = e.CarriedCredentials};
  auto target = layer_internal::TargetText(t);
  std::string summary;
  if (a.Asked) {
    b.Query = e.Query;
    b.Status = a.Status;
    b.Schemes = a.Schemes;
    if (a.Status == 407) {
      if (e.CarriedCredentials) b.Caveats.emplace_back(kCarried407);
      if (a.Schemes.empty()) b.Caveats.emplace_back(kNoScheme407);
      summary = fmt::format("a proxy {} goes through demands credentials before it will pass a request", target);
    } else {
      b.Caveats.emplace_back(kNot407);
      summary = fmt::format("a proxy {} goes through answered {} when asked whether it wants credentials", target, a.Status);
    }
  } else {
    summary = fmt::format("a proxy this machine would use for {} was not asked whether it wants credentials - {}", target, a.Detail);
  }
  report::Finding f{.Kind = report::KindProxyChallenge, .Summary = summary, .Source = report::SourceDetected};
  f.ProxyChallenge = std::move(b);
  return f;
}

std::string Counted(int count, std::string_view outcome, std::string_view consequence) {
  if (count == 1) {
    return fmt::format("the proxy this URL goes through {}, {} - the row below says what happened", outcome, consequence);
  }
  return fmt::format("{} of the proxies this URL goes through {}, {} - the rows below say what happened", count, outcome, consequence);
}

}  // namespace

Result Challenge(const Context& ctx, const Input& in, Result result) {
  if (result.Endpoints.empty()) return result;
  int challenged = 0, carried = 0, refused = 0, silent = 0;
  for (const auto& e : result.Endpoints) {
    auto a = AskOne(ctx, in, e);
    result.Findings.push_back(FindingOf(e, a, in.Target));
    if (a.Asked && a.Status == 407) {
      ++challenged;
      carried += e.CarriedCredentials ? 1 : 0;
    }
    refused += !a.Asked && a.Unreached == "refused" ? 1 : 0;
    silent += !a.Asked && a.Unreached == "silent" ? 1 : 0;
  }
  if (refused > 0) {
    result.Status = status::FAIL;
    result.Reason = {};
    result.Detail = Counted(refused, "could not be connected to", "so a program set to use that proxy does not reach this URL through it");
  } else if (challenged > 0) {
    result.Status = status::UNKNOWN;
    result.Reason = status::CredentialsRequired;
    result.Detail = challenged == 1 ? std::string(kOneChallenged) : fmt::format(kManyChallenged, challenged);
    if (carried > 0) result.Detail += kCarriedTail;
  } else if (silent > 0) {
    result.Status = status::UNKNOWN;
    result.Reason = status::Timeout;
    result.Detail = Counted(silent, "did not answer in the time this run allows", "so whether this URL can be reached through that proxy was not established");
  }
  return result;
}

}  // namespace lv::proxy
