/*
 * Resolves the target name and judges what came back. Ask first stops on input it cannot use, then
 * passes an IP address literal straight on, then asks each listed resolver for each record type,
 * and last asks the system view if one was supplied. A Walk carries the tallies, the count of each
 * no-answer reason, the findings in the order asked and the direct addresses across those steps.
 * The system step must run after the direct ones, because its share of the query count and its
 * failure code are read from the direct findings. Decide turns the gathered facts into status,
 * reason and detail.
 */
#include <algorithm>

#include <fmt/format.h>

#include "core/netaddr/netaddr.h"
#include "core/resolve/walk.h"

namespace lv::resolve {
namespace {

// clang-format off
std::optional<report::Answer> Unusable(const Input& in) {
  // Each pair is a requirement and the detail given when it is missing. A missing exchange or
  // query_id stops Ask before any query is sent.
  return report::Unwired({
      {bool(in.exchange), "no way to send a query was supplied, so nothing about name resolution was established"},
      {bool(in.query_id), "no source of query identifiers was supplied, and a predictable identifier would make an off-path answer undetectable"},
  });
}
// clang-format on

Result NobodyToAsk(const Input& in) {
  // A read error outranks a plain empty list, so its text reaches the report.
  if (in.resolvers_error) {
    return Result{report::Unknown(
        status::kNothingToCheck,
        fmt::format("the resolvers this machine uses could not be read, so there was nobody to ask: {}",
                    in.resolvers_error->Text()))};
  }
  return Result{
      report::Unknown(status::kNothingToCheck,
                      "this machine lists no DNS resolver we could find, so there was nobody to ask")};
}

struct Walk {
  Tallies t;
  SeenCounts seen;
  std::vector<report::Finding> findings;
  std::vector<std::string> direct;  // addresses of the direct findings, first occurrence kept
};

void AskEveryResolver(const Context& ctx, const Input& in, Walk& w) {
  int made = 0;
  for (const auto& resolver : in.resolvers) {
    for (dnsmsg::Type type : dnsmsg::AllTypes()) {
      // The last argument is the count of queries still to make, this one included. With two
      // resolvers, two types and a system view, total is 5: the direct queries pass 5, 4, 3 and 2,
      // and the system gets 1.
      Answer a = AskDirect(ctx, in, resolver, type, w.t.total - made++);
      if (a.truncated) ++w.t.truncated;
      // An empty no_answer means the resolver answered, even with no address; otherwise the reason
      // word is counted.
      if (a.no_answer.empty()) {
        ++w.t.direct;
      } else {
        ++w.seen[a.no_answer.String()];
      }
      AppendNew(w.direct, a.addresses);
      w.findings.push_back(DirectFinding(in, resolver, type, a));
    }
  }
}

SystemOutcome AskTheSystem(const Context& ctx, const Input& in, Walk& w) {
  w.t.system_asked = true;
  // There is one finding per direct query made, so the system is passed what is left of the total.
  const int direct_made = static_cast<int>(w.findings.size());
  SystemOutcome s = AskSystem(ctx, in, w.t.total - direct_made);
  // A "try again" while our own queries got failure replies is that failure, not a time-out.
  if (s.got.try_again && s.got.no_answer == report::kNoAnswerTimeout) {
    s.failed_with = FailureCode(w.findings);
    // The timeout is cleared only when a failure code is found, so the system view then does not
    // count as unanswered.
    if (!s.failed_with.empty()) s.got.no_answer = report::NoAnswer();
  }
  if (!s.got.no_answer.empty()) ++w.seen[s.got.no_answer.String()];
  w.t.system_answered = s.got.no_answer.empty();
  return s;
}

}  // namespace

Result Ask(const Context& ctx, const Input& in) {
  if (auto unusable = Unusable(in)) return Result{std::move(*unusable)};
  // An IPv6 address may carry a zone, which goes on with it to the layers that connect.
  const auto zone_at = std::min(in.name.find('%'), in.name.size());
  // An address with no zone, or an IPv6 address with one, is passed on in canonical form with the
  // zone as written. An IPv4 address followed by '%' falls through and is asked about as a name.
  if (auto ip = netaddr::ParseIP(std::string_view(in.name).substr(0, zone_at));
      ip && (zone_at == in.name.size() || !ip->v4)) {
    return Result{
        report::Unknown(
            status::kNothingToCheck,
            "the target was given as an address rather than a name, so there was nothing to resolve - the address itself is passed on to the layers below"),
        {netaddr::String(*ip) + in.name.substr(zone_at)}};
  }
  if (in.resolvers.empty() && !in.system) return NobodyToAsk(in);

  Walk w;
  // One query per resolver per record type, plus one for the system view.
  w.t.total = static_cast<int>(in.resolvers.size() * dnsmsg::AllTypes().size()) + (in.system ? 1 : 0);
  AskEveryResolver(ctx, in, w);
  if (in.system) {
    SystemOutcome s = AskTheSystem(ctx, in, w);
    // Compare only when both views are present and no direct answer was truncated, since a
    // truncated list may be short; otherwise divergence stays empty.
    if (!in.resolvers.empty() && w.t.truncated == 0) {
      w.t.divergence = Classify(w.direct, s.got.addresses, w.t.direct > 0, w.t.system_answered);
    }
    w.findings.push_back(SystemFinding(in, s));
    w.findings.back().name_resolution->divergence = w.t.divergence;
  }
  // operator[] gives zero when no query was left unasked.
  w.t.not_asked = w.seen[report::kNoAnswerNotAsked.String()];

  WalkFacts facts{.t = w.t, .seen = w.seen, .resolvers = static_cast<int>(in.resolvers.size())};
  // Every address any finding holds, first occurrence kept, in the order the findings were made.
  for (const auto& f : w.findings) AppendNew(facts.found, f.name_resolution->addresses);
  Verdict v = Decide(facts);
  return Result{{v.status, v.reason, std::move(v.detail), std::move(w.findings)}, Somewhere(facts.found)};
}

}  // namespace lv::resolve
