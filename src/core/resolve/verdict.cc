#include <array>
#include <optional>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/resolve/walk.h"

namespace lv::resolve {
namespace {

int count(const seenCounts& seen, const report::NoAnswer& word) {
  auto it = seen.find(word.String());
  return it == seen.end() ? 0 : it->second;
}

// When nothing answered, the first kind of silence seen names the reason.
struct silence {
  const report::NoAnswer* noAnswer;
  const status::Reason* reason;
};
const std::array<silence, 4> kSilences{{
    {&report::NoAnswerTimeout, &status::Timeout},
    {&report::NoAnswerNotAsked, &status::SkippedBudget},
    {&report::NoAnswerUnreadableAnswer, &status::UnrecognizedOutput},
    {&report::NoAnswerTransportError, &status::TransportError},
}};

status::Reason silenceReason(const seenCounts& seen) {
  for (const auto& s : kSilences) {
    if (count(seen, *s.noAnswer) > 0) return *s.reason;
  }
  return status::ProbeError;
}

std::string notFinishedDetail(int notAsked, int refused, int total) {
  std::string why;
  if (refused == 0) {
    why = fmt::format(
        "{} of {} queries were never asked, because this layer ran out of its own time budget first",
        notAsked, total);
  } else if (notAsked > 0) {
    why = fmt::format(
        "{} of {} queries were never asked because this layer ran out of its own time budget, and {} more "
        "were "
        "refused by this run's own rule about where it may connect",
        notAsked, total, refused);
  } else {
    why = fmt::format(
        "{} of {} queries never went out, because this run's own rule about where it may connect "
        "refused them",
        refused, total);
  }
  return "no address came back for this name, and this layer did not finish looking: " + why +
         " - so this is a limit of this run rather than a finding about the name";
}

std::string divergenceDetail(const walkFacts& w) {
  return fmt::format(
      "{}, comparing what {} resolver(s) told us against what this system resolves the name to",
      w.t.divergence.Meaning(), w.resolvers);
}

std::string oneLensDetail(int resolvers) {
  std::string lens =
      resolvers == 0
          ? std::string(
                "the only view available is the platform's own, because this machine lists no resolver "
                "for this program to ask")
          : fmt::format(
                "the only view available is this program's own queries to {} resolver(s), because the "
                "platform's resolver was not there to ask",
                resolvers);
  return lens + ", and it resolved this name to no address at all";
}

std::string answeredDetail(const walkFacts& w, int notAsked) {
  std::string d = w.resolvers == 0
                      ? std::string("this machine lists no resolver of its own to ask")
                      : fmt::format("asked {} resolver(s) for {} record type(s) and got {} answer(s)",
                                    w.resolvers, dnsmsg::AllTypes().size(), w.t.direct);
  if (notAsked > 0) d += fmt::format(", and {} query(ies) were not asked within the budget", notAsked);
  if (!w.t.systemAsked) {
    d += ", with our own view only";
  } else {
    d += w.t.systemAnswered ? ", and the system view answered" : ", and the system view did not answer";
  }
  if (!w.t.divergence.empty()) d += fmt::format(", and {}", w.t.divergence.Meaning());
  if (w.t.truncated > 0) {
    d += fmt::format(", and {} answer(s) did not fit, so the two views were not compared", w.t.truncated);
  }
  return d;
}

std::string nothingAnsweredDetail(int notAsked, int total) {
  std::string d =
      "no resolver answered, and with only our own view there is no way to tell a name that does not resolve "
      "from "
      "one this view cannot see";
  if (notAsked > 0) {
    d += fmt::format(". {} of {} queries were not asked, because this layer ran out of its budget first",
                     notAsked, total);
  }
  return d;
}

// Some or all of what was found is the unspecified address: a filter blocked the name.
std::optional<verdict> blocked(const walkFacts& w) {
  const auto none = nowhere(w.found);
  if (none.empty()) return std::nullopt;
  const std::string which = fmt::format("{}", fmt::join(none, " and "));
  if (none.size() == w.found.size()) {
    return verdict{status::FAIL, {},
                   fmt::format("every address found for this name is the unspecified address ({}), which means "
                               "\"nowhere\" - that is how a DNS filter blocks a name, so there is nothing to "
                               "connect to and the address is not passed on",
                               which)};
  }
  return verdict{status::WARN, {},
                 fmt::format("{} of {} address(es) found for this name are the unspecified address ({}), which "
                             "means \"nowhere\" - that is how a DNS filter blocks a name, so only the other {} "
                             "are passed on to be connected to",
                             none.size(), w.found.size(), which, w.found.size() - none.size())};
}

}  // namespace

verdict decide(const walkFacts& w) {
  const auto& div = w.t.divergence;
  const int notAsked = w.t.notAsked;
  const int refused = count(w.seen, report::NoAnswerRefusedByRule);
  const int answered = w.t.direct + (w.t.systemAnswered ? 1 : 0);
  const bool agreedNone = div == report::DivergenceAgreeNone || div == report::DivergenceNeitherAnswered;
  const bool nothingFound = div.empty() && w.found.empty() && answered >= 1;

  // A name is never called unresolvable when part of the asking never happened.
  if ((agreedNone || nothingFound) && refused + notAsked > 0) {
    return {status::UNKNOWN, notAsked > 0 ? status::SkippedBudget : status::ProbeError,
            notFinishedDetail(notAsked, refused, w.t.total)};
  }
  if (auto v = blocked(w)) return *v;
  if (div == report::DivergenceDisjoint) return {status::WARN, {}, divergenceDetail(w)};
  if (agreedNone) return {status::FAIL, {}, divergenceDetail(w)};
  if (nothingFound && w.t.truncated == 0) return {status::FAIL, {}, oneLensDetail(w.resolvers)};
  if (answered >= 1) return {status::PASS, {}, answeredDetail(w, notAsked)};
  return {status::UNKNOWN, silenceReason(w.seen), nothingAnsweredDetail(notAsked, w.t.total)};
}

}  // namespace lv::resolve
