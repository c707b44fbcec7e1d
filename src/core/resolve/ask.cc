#include <fmt/format.h>

#include "core/netaddr/netaddr.h"
#include "core/resolve/walk.h"
#include "core/status/unknown.h"

namespace lv::resolve {
namespace {

constexpr auto unknown = status::Unknown<Result>;

// clang-format off
std::optional<Result> unusable(const Input& in) {
  return status::Unwired<Result>({
      {bool(in.Exchange), "no way to send a query was supplied, so nothing about name resolution was established"},
      {bool(in.QueryID), "no source of query identifiers was supplied, and a predictable identifier would make an off-path answer undetectable"},
  });
}
// clang-format on

Result nobodyToAsk(const Input& in) {
  if (in.ResolversError) {
    return unknown(
        status::NothingToCheck,
        fmt::format("the resolvers this machine uses could not be read, so there was nobody to ask: {}",
                    in.ResolversError->Text()));
  }
  return unknown(status::NothingToCheck,
                 "this machine lists no DNS resolver we could find, so there was nobody to ask");
}

struct walk {
  tallies t;
  seenCounts seen;
  std::vector<report::Finding> findings;
  std::vector<std::string> direct;  // addresses of the direct findings, first occurrence kept
};

void askEveryResolver(const Context& ctx, const Input& in, walk& w) {
  int made = 0;
  for (const auto& resolver : in.Resolvers) {
    for (dnsmsg::Type type : dnsmsg::AllTypes()) {
      answer a = askDirect(ctx, in, resolver, type, w.t.total - made++);
      if (a.truncated) ++w.t.truncated;
      if (a.noAnswer.empty()) {
        ++w.t.direct;
      } else {
        ++w.seen[a.noAnswer.String()];
      }
      appendNew(w.direct, a.addresses);
      w.findings.push_back(directFinding(in, resolver, type, a));
    }
  }
}

systemOutcome askTheSystem(const Context& ctx, const Input& in, walk& w) {
  w.t.systemAsked = true;
  const int directMade = static_cast<int>(w.findings.size());
  systemOutcome s = askSystem(ctx, in, w.t.total - directMade);
  // A "try again" while our own queries got failure replies is that failure, not a time-out.
  if (s.got.TryAgain && s.got.NoAnswer == report::NoAnswerTimeout) {
    s.failedWith = failureCode(w.findings);
    if (!s.failedWith.empty()) s.got.NoAnswer = report::NoAnswer();
  }
  if (!s.got.NoAnswer.empty()) ++w.seen[s.got.NoAnswer.String()];
  w.t.systemAnswered = s.got.NoAnswer.empty();
  return s;
}

}  // namespace

Result Ask(const Context& ctx, const Input& in) {
  if (auto r = unusable(in)) return *r;
  if (auto ip = netaddr::ParseIP(in.Name)) {
    Result r =
        unknown(status::NothingToCheck,
                "the target was given as an address rather than a name, so there was nothing to resolve - "
                "the address itself is passed on to the layers below");
    r.Addresses = {netaddr::String(*ip)};
    return r;
  }
  if (in.Resolvers.empty() && !in.System) return nobodyToAsk(in);

  walk w;
  w.t.total = static_cast<int>(in.Resolvers.size() * dnsmsg::AllTypes().size()) + (in.System ? 1 : 0);
  askEveryResolver(ctx, in, w);
  if (in.System) {
    systemOutcome s = askTheSystem(ctx, in, w);
    if (!in.Resolvers.empty() && w.t.truncated == 0) {
      w.t.divergence = classify(w.direct, s.got.Addresses, w.t.direct > 0, w.t.systemAnswered);
    }
    w.findings.push_back(systemFinding(in, s));
    w.findings.back().NameResolution->Divergence = w.t.divergence;
  }
  w.t.notAsked = w.seen[report::NoAnswerNotAsked.String()];

  walkFacts facts{.t = w.t, .seen = w.seen, .resolvers = static_cast<int>(in.Resolvers.size())};
  for (const auto& f : w.findings) appendNew(facts.found, f.NameResolution->Addresses);
  verdict v = decide(facts);
  return Result{.Status = v.status,
                .Reason = v.reason,
                .Detail = std::move(v.detail),
                .Findings = std::move(w.findings),
                .Addresses = somewhere(facts.found)};
}

}  // namespace lv::resolve
