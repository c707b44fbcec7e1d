/*
 * Runs the platform's name lookup within its share of the deadline and turns the result into the
 * system-view finding. AskSystem applies the same budget rule as the direct queries and times the
 * lookup. SystemFinding words the summary through SummaryFor, which also uses a failure code from
 * the direct findings passed in through the outcome. When the program's own resolver did the
 * lookup, the summary also explains whether the hosts file was consulted.
 */
#include <fmt/format.h>

#include "core/resolve/walk.h"

namespace lv::resolve {
namespace {

constexpr std::string_view kHowDetected = "through the resolver this platform uses";
constexpr std::string_view kHowDerived =
    "through the resolver built into this program, because the platform's own was not used";

// Only a view our own resolver produced needs to say whether the hosts file took part.
std::string_view SourcesNote(const Input& in) {
  // A failure to read the name sources comes first, then a missing declared order, then whether
  // "files" is listed.
  if (in.sources_error)
    return ", and where this system looks names up could not be read, so this row does not say";
  if (!in.sources.declared) {
    return ", and this system records no order of its own for name sources, so that order is the platform default";
  }
  if (in.sources.ConsultsHostsFile()) {
    return ", which looks in the hosts file as well as in DNS - our own view never does, under any configuration";
  }
  return ", which does not look in the hosts file, so neither view does";
}

// The summary prefers a resolver failure code, then a no-answer reason, and only then describes
// the addresses.
std::string SummaryFor(const Input& in, const SystemAnswer& got, const std::string& failed_with) {
  std::string how(got.via_platform ? kHowDetected : kHowDerived);
  if (!failed_with.empty()) {
    return fmt::format(
        "the system view found no address for {} {}: the lookup gave up because the resolver replied {}, a failure rather than an answer, as it did to this program's own queries - a reply came, so this is not a time-out",
        in.name, how, failed_with);
  }
  if (!got.no_answer.empty()) {
    return fmt::format("the system view got no answer for {} {}: {}", in.name, how, got.no_answer.Meaning());
  }
  // The sources note is added only to a view derived by the program's own resolver.
  if (!got.via_platform) how += SourcesNote(in);
  if (got.addresses.empty()) return fmt::format("the system view found no address for {} {}", in.name, how);
  return fmt::format("the system view resolved {} to {} address(es) {}{}", in.name, got.addresses.size(), how,
                     NowhereClause(got.addresses));
}

}  // namespace

// Returns the first response code among the direct findings that is neither NOERROR nor NXDOMAIN,
// skipping empty codes, or "" if there is none. Each finding must carry name_resolution, as
// DirectFinding's always do.
std::string FailureCode(const std::vector<report::Finding>& direct) {
  for (const auto& f : direct) {
    const auto& code = f.name_resolution->response_code;
    if (!code.empty() && code != "NOERROR" && code != "NXDOMAIN") return code;
  }
  return "";
}

// Leaves failed_with empty; when no time is left the platform lookup is not called at all.
SystemOutcome AskSystem(const Context& ctx, const Input& in, int queries_left) {
  QueryCap cap = CapFor(ctx, in, queries_left);
  if (!cap.asked) return SystemOutcome{.got = SystemAnswer{.no_answer = report::kNoAnswerNotAsked}};
  ScopedContext sctx{ctx, cap.limit};
  const auto start = ctx.Now();
  SystemAnswer got = in.system(sctx, in.name);
  const auto elapsed = ctx.Now() - start;
  return SystemOutcome{.got = std::move(got),
                       .elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed)};
}

// The finding's source is detected only when the platform's own resolver answered; otherwise it is
// derived.
report::Finding SystemFinding(const Input& in, const SystemOutcome& s) {
  report::Finding f{
      .kind = report::kKindNameResolution,
      .summary = SummaryFor(in, s.got, s.failed_with),
      .source = s.got.via_platform ? report::kSourceDetected : report::kSourceDerived,
  };
  // The system view records no resolver, query type or response code, since the platform lookup
  // reports none.
  f.name_resolution = report::NameResolution{
      .name = in.name,
      .view = report::kViewSystem,
      .no_answer = s.got.no_answer,
      .addresses = s.got.addresses,
      .duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(s.elapsed).count(),
  };
  return f;
}

}  // namespace lv::resolve
