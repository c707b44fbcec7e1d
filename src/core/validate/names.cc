// Rules of the context and name-resolution bodies.
#include <fmt/format.h>

#include "base/text.h"
#include "core/validate/rules.h"

namespace lv::validate {
namespace {

using report::NameResolution;

// A system-view row carries only what the platform's lookup hands back.
std::optional<std::string> SystemViewBreach(const NameResolution& b) {
  // Checks environment-variable and name-resolution bodies, returning a sentence for the first
  // rule a body breaks, or an empty optional when it keeps them all. ResolutionBreach runs the
  // general checks on name, view, duration and divergence. It then hands off to ViewBreach, which
  // applies the system or direct rules, and finally to AnswerBreach, which weighs the no-answer
  // reason against the addresses. Each function returns at its first failure, so the order of
  // checks decides which sentence a body with several faults gets. Here a system row must name no
  // resolver.
  if (!b.resolver.empty())
    return fmt::format(
        "is the system view of {} and names {} as the resolver that answered, which this system does not report",
        b.name, b.resolver);
  if (!b.response_code.empty())
    return fmt::format(
        "is the system view of {} and carries the response code {}, which the system resolver does not hand back",
        b.name, b.response_code);
  if (!b.query_type.empty())
    return fmt::format("is the system view of {} and says it asked for {}, which that view does not split by",
                       b.name, b.query_type);
  return {};
}

// A direct row exists to say what one named resolver answered to one question.
std::optional<std::string> DirectViewBreach(const NameResolution& b, const report::Source& source) {
  // Checked before any field, so a derived direct row is reported for its source even when its
  // fields are also incomplete.
  if (source == report::kSourceDerived)
    return fmt::format("is our own query for {} and says it was derived rather than observed", b.name);
  if (b.resolver.empty())
    return fmt::format("is a direct query for {} and cannot say which resolver was asked", b.name);
  if (b.query_type.empty())
    return fmt::format("is a direct query for {} and does not say which record type it asked for", b.name);
  // Exactly one of the response code and the no-answer reason must be present. This check rejects
  // a row with neither, and the next one rejects a row with both.
  if (b.response_code.empty() && b.no_answer.empty())
    return fmt::format(
        "is a direct query for {} and says neither what the resolver answered nor why it did not, which is the one thing this view exists to establish",
        b.name);
  if (!b.response_code.empty() && !b.no_answer.empty())
    return fmt::format(
        "is a direct query for {} carrying the response code {} and also the reason {} for having none",
        b.name, b.response_code, text::Quote(b.no_answer.String()));
  return {};
}

std::optional<std::string> ViewBreach(const NameResolution& b, const report::Source& source) {
  if (b.view == report::kViewSystem) return SystemViewBreach(b);
  if (b.view == report::kViewDirect) return DirectViewBreach(b, source);
  // Any other view value gets no view-specific rule here.
  return {};
}

std::optional<std::string> AnswerBreach(const NameResolution& b) {
  // An empty reason means the query produced an answer, so the closed-list check applies only to a
  // non-empty reason.
  if (!b.no_answer.empty() && !b.no_answer.Valid())
    return fmt::format("says resolving {} produced no answer because {}, which is outside the closed list",
                       b.name, text::Quote(b.no_answer.String()));
  if (!b.no_answer.empty() && !b.addresses.empty())
    return fmt::format("says resolving {} produced no answer ({}) and lists {} address(es) from it", b.name,
                       b.no_answer.String(), b.addresses.size());
  // Only NXDOMAIN is checked against the address list; other response codes may carry addresses.
  if (b.response_code == "NXDOMAIN" && !b.addresses.empty())
    return fmt::format("says {} does not exist and lists {} address(es) for it", b.name, b.addresses.size());
  return {};
}

}  // namespace

std::optional<std::string> EnvironmentBreach(const report::EnvironmentVariable& b) {
  if (b.name.empty())
    return "carries an environment variable with no name, which would render as a row with nothing in front of it";
  // An unset variable must carry neither a value nor a mark saying that masking removed
  // credentials from it.
  if (!b.set && !b.value.empty())
    return fmt::format("says {} is not set and carries a value for it anyway", b.name);
  if (!b.set && b.carried_credentials)
    return fmt::format("says {} is not set and that masking took something out of it", b.name);
  return {};
}

std::optional<std::string> ResolutionBreach(const NameResolution& b, const report::Source& source) {
  if (b.name.empty())
    return "carries a resolution answer for no name, which would render as a row with nothing in front of it";
  if (!b.view.Valid())
    return fmt::format(
        "was seen through the view {}, so it does not say which of the two lenses it came from",
        text::Quote(b.view.String()));
  // Zero milliseconds passes; only a negative duration is refused.
  if (b.duration_ms < 0) return fmt::format("says resolving {} took {} milliseconds", b.name, b.duration_ms);
  if (!b.divergence.empty() && !b.divergence.Valid())
    return fmt::format(
        "says the two views of {} diverge as {}, which is outside the closed list of classes this program names",
        b.name, text::Quote(b.divergence.String()));
  // Divergence may appear only on rows that are not direct queries.
  if (b.view == report::kViewDirect && !b.divergence.empty())
    return fmt::format(
        "is a direct query for {} and carries the divergence {}, which describes the pair of views rather than this one answer",
        b.name, text::Quote(b.divergence.String()));
  // View rules run before answer rules. A direct row missing its resolver is reported for that
  // even if its addresses also contradict its reason.
  if (auto s = ViewBreach(b, source)) return s;
  return AnswerBreach(b);
}

}  // namespace lv::validate
