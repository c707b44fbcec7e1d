#include <fmt/format.h>

#include "core/resolve/walk.h"

namespace lv::resolve {
namespace {

constexpr std::string_view kHowDetected = "through the resolver this platform uses";
constexpr std::string_view kHowDerived =
    "through the resolver built into this program, because the platform's own was not used";

// Only a view our own resolver produced needs to say whether the hosts file took part.
std::string_view sourcesNote(const Input& in) {
  if (in.SourcesError)
    return ", and where this system looks names up could not be read, so this row does not say";
  if (!in.Sources.Declared) {
    return ", and this system records no order of its own for name sources, so that order is the platform "
           "default";
  }
  if (in.Sources.ConsultsHostsFile()) {
    return ", which looks in the hosts file as well as in DNS - our own view never does, under any "
           "configuration";
  }
  return ", which does not look in the hosts file, so neither view does";
}

std::string summaryFor(const Input& in, const SystemAnswer& got, const std::string& failedWith) {
  std::string how(got.ViaPlatform ? kHowDetected : kHowDerived);
  if (!failedWith.empty()) {
    return fmt::format(
        "the system view found no address for {} {}: the lookup gave up because the resolver replied {}, a "
        "failure rather than an answer, as it did to this program's own queries - a reply came, so this is not "
        "a time-out",
        in.Name, how, failedWith);
  }
  if (!got.NoAnswer.empty()) {
    return fmt::format("the system view got no answer for {} {}: {}", in.Name, how, got.NoAnswer.Meaning());
  }
  if (!got.ViaPlatform) how += sourcesNote(in);
  if (got.Addresses.empty()) return fmt::format("the system view found no address for {} {}", in.Name, how);
  return fmt::format("the system view resolved {} to {} address(es) {}{}", in.Name, got.Addresses.size(), how,
                     nowhereClause(got.Addresses));
}

}  // namespace

std::string failureCode(const std::vector<report::Finding>& direct) {
  for (const auto& f : direct) {
    const auto& code = f.NameResolution->ResponseCode;
    if (!code.empty() && code != "NOERROR" && code != "NXDOMAIN") return code;
  }
  return "";
}

systemOutcome askSystem(const Context& ctx, const Input& in, int queriesLeft) {
  queryCap cap = capFor(ctx, in, queriesLeft);
  if (!cap.asked) return systemOutcome{.got = SystemAnswer{.NoAnswer = report::NoAnswerNotAsked}};
  auto [sctx, cancel] = contextFor(ctx, cap);
  const auto start = ctx.Now();
  SystemAnswer got = in.System(sctx, in.Name);
  const auto elapsed = ctx.Now() - start;
  cancel();
  return systemOutcome{.got = std::move(got),
                       .elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed)};
}

report::Finding systemFinding(const Input& in, const systemOutcome& s) {
  report::Finding f{
      .Kind = report::KindNameResolution,
      .Summary = summaryFor(in, s.got, s.failedWith),
      .Source = s.got.ViaPlatform ? report::SourceDetected : report::SourceDerived,
  };
  f.NameResolution = report::NameResolution{
      .Name = in.Name,
      .View = report::ViewSystem,
      .NoAnswer = s.got.NoAnswer,
      .Addresses = s.got.Addresses,
      .DurationMS = std::chrono::duration_cast<std::chrono::milliseconds>(s.elapsed).count(),
  };
  return f;
}

}  // namespace lv::resolve
