// Rules of the context and name-resolution bodies.
#include <fmt/format.h>

#include "base/text.h"
#include "core/validate/rules.h"

namespace lv::validate {
namespace {

using report::NameResolution;

// A system-view row carries only what the platform's lookup hands back.
std::string systemViewBreach(const NameResolution& b) {
  if (!b.Resolver.empty())
    return fmt::format(
        "is the system view of {} and names {} as the resolver that answered, which this system does not "
        "report",
        b.Name, b.Resolver);
  if (!b.ResponseCode.empty())
    return fmt::format(
        "is the system view of {} and carries the response code {}, which the system resolver does not hand "
        "back",
        b.Name, b.ResponseCode);
  if (!b.QueryType.empty())
    return fmt::format("is the system view of {} and says it asked for {}, which that view does not split by",
                       b.Name, b.QueryType);
  return {};
}

// A direct row exists to say what one named resolver answered to one question.
std::string directViewBreach(const NameResolution& b, const report::Source& source) {
  if (source == report::SourceDerived)
    return fmt::format("is our own query for {} and says it was derived rather than observed", b.Name);
  if (b.Resolver.empty())
    return fmt::format("is a direct query for {} and cannot say which resolver was asked", b.Name);
  if (b.QueryType.empty())
    return fmt::format("is a direct query for {} and does not say which record type it asked for", b.Name);
  if (b.ResponseCode.empty() && b.NoAnswer.empty())
    return fmt::format(
        "is a direct query for {} and says neither what the resolver answered nor why it did not, which is "
        "the one "
        "thing this view exists to establish",
        b.Name);
  if (!b.ResponseCode.empty() && !b.NoAnswer.empty())
    return fmt::format(
        "is a direct query for {} carrying the response code {} and also the reason {} for having none",
        b.Name, b.ResponseCode, text::Quote(b.NoAnswer.String()));
  return {};
}

std::string viewBreach(const NameResolution& b, const report::Source& source) {
  if (b.View == report::ViewSystem) return systemViewBreach(b);
  if (b.View == report::ViewDirect) return directViewBreach(b, source);
  return {};
}

std::string answerBreach(const NameResolution& b) {
  if (!b.NoAnswer.empty() && !b.NoAnswer.Valid())
    return fmt::format("says resolving {} produced no answer because {}, which is outside the closed list",
                       b.Name, text::Quote(b.NoAnswer.String()));
  if (!b.NoAnswer.empty() && !b.Addresses.empty())
    return fmt::format("says resolving {} produced no answer ({}) and lists {} address(es) from it", b.Name,
                       b.NoAnswer.String(), b.Addresses.size());
  if (b.ResponseCode == "NXDOMAIN" && !b.Addresses.empty())
    return fmt::format("says {} does not exist and lists {} address(es) for it", b.Name, b.Addresses.size());
  return {};
}

}  // namespace

std::string environmentBreach(const report::EnvironmentVariable& b) {
  if (b.Name.empty())
    return "carries an environment variable with no name, which would render as a row with nothing in front "
           "of it";
  if (!b.Set && !b.Value.empty())
    return fmt::format("says {} is not set and carries a value for it anyway", b.Name);
  if (!b.Set && b.CarriedCredentials)
    return fmt::format("says {} is not set and that masking took something out of it", b.Name);
  return {};
}

std::string resolutionBreach(const NameResolution& b, const report::Source& source) {
  if (b.Name.empty())
    return "carries a resolution answer for no name, which would render as a row with nothing in front of it";
  if (!b.View.Valid())
    return fmt::format(
        "was seen through the view {}, so it does not say which of the two lenses it came from",
        text::Quote(b.View.String()));
  if (b.DurationMS < 0) return fmt::format("says resolving {} took {} milliseconds", b.Name, b.DurationMS);
  if (!b.Divergence.empty() && !b.Divergence.Valid())
    return fmt::format(
        "says the two views of {} diverge as {}, which is outside the closed list of classes this program "
        "names",
        b.Name, text::Quote(b.Divergence.String()));
  if (b.View == report::ViewDirect && !b.Divergence.empty())
    return fmt::format(
        "is a direct query for {} and carries the divergence {}, which describes the pair of views rather "
        "than this "
        "one answer",
        b.Name, text::Quote(b.Divergence.String()));
  if (std::string s = viewBreach(b, source); !s.empty()) return s;
  return answerBreach(b);
}

}  // namespace lv::validate
