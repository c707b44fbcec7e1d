/*
 * Turns the facts from one walk of the resolve layer into a single verdict: a status, a reason
 * when the status is UNKNOWN, and a sentence of detail. Decide tests the cases in a fixed order
 * and the first match wins: asking left unfinished, blocked addresses, disjoint views, agreed
 * emptiness, an empty single view, any answer, and then silence. The helper functions only build
 * detail sentences from the tallies. When nothing answered, the silence table picks the reason. No
 * call keeps state, and each reads only the WalkFacts it is given.
 */
#include <array>
#include <optional>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/resolve/walk.h"

namespace lv::resolve {
namespace {

// Looks the word up by its string. A word that never appeared counts as 0, and find leaves the map
// unchanged.
int Count(const SeenCounts& seen, const report::NoAnswer& word) {
  auto it = seen.find(word.String());
  return it == seen.end() ? 0 : it->second;
}

// When nothing answered, the first kind of silence seen names the reason.
struct Silence {
  const report::NoAnswer* no_answer;
  const status::Reason* reason;
};
// SilenceReason walks this table from the top, so the order sets precedence. If both timeouts and
// transport errors were seen, the reason is timeout.
const std::array<Silence, 4> kSilences{{
    {&report::kNoAnswerTimeout, &status::kTimeout},
    {&report::kNoAnswerNotAsked, &status::kSkippedBudget},
    {&report::kNoAnswerUnreadableAnswer, &status::kUnrecognizedOutput},
    {&report::kNoAnswerTransportError, &status::kTransportError},
}};

// Returns the reason of the first table entry whose word was seen at least once. If none of the
// four words appears, it falls back to probe_error.
status::Reason SilenceReason(const SeenCounts& seen) {
  for (const auto& s : kSilences) {
    if (Count(seen, *s.no_answer) > 0) return *s.reason;
  }
  return status::kProbeError;
}

// Picks one of three wordings by which shortfall happened. Decide calls it only when refused plus
// not_asked is above zero, so the first branch always has skipped queries to report. Example:
// not_asked 2, refused 1, total 8 gives "2 of 8 queries were never asked ... and 1 more were
// refused".
std::string NotFinishedDetail(int not_asked, int refused, int total) {
  std::string why;
  if (refused == 0) {
    why = fmt::format(
        "{} of {} queries were never asked, because this layer ran out of its own time budget first",
        not_asked, total);
  } else if (not_asked > 0) {
    why = fmt::format(
        "{} of {} queries were never asked because this layer ran out of its own time budget, and {} more were refused by this run's own rule about where it may connect",
        not_asked, total, refused);
  } else {
    why = fmt::format(
        "{} of {} queries never went out, because this run's own rule about where it may connect refused them",
        refused, total);
  }
  return "no address came back for this name, and this layer did not finish looking: " + why +
         " - so this is a limit of this run rather than a finding about the name";
}

// Joins the divergence class's own meaning with the number of resolvers that were asked.
std::string DivergenceDetail(const WalkFacts& w) {
  return fmt::format(
      "{}, comparing what {} resolver(s) told us against what this system resolves the name to",
      w.t.divergence.Meaning(), w.resolvers);
}

// Zero resolvers means the only view came from the platform. Otherwise it came only from the
// direct queries, because the system view was absent.
std::string OneLensDetail(int resolvers) {
  std::string lens =
      resolvers == 0
          ? std::string(
                "the only view available is the platform's own, because this machine lists no resolver for this program to ask")
          : fmt::format(
                "the only view available is this program's own queries to {} resolver(s), because the platform's resolver was not there to ask",
                resolvers);
  return lens + ", and it resolved this name to no address at all";
}

// Builds one comma-joined sentence, adding clauses in this order: skipped queries, the system
// view, divergence, truncation. The record-type count is the full dnsmsg::AllTypes list, not the
// number actually asked.
std::string AnsweredDetail(const WalkFacts& w, int not_asked) {
  std::string d = w.resolvers == 0
                      ? std::string("this machine lists no resolver of its own to ask")
                      : fmt::format("asked {} resolver(s) for {} record type(s) and got {} answer(s)",
                                    w.resolvers, dnsmsg::AllTypes().size(), w.t.direct);
  if (not_asked > 0) d += fmt::format(", and {} query(ies) were not asked within the budget", not_asked);
  if (!w.t.system_asked) {
    d += ", with our own view only";
  } else {
    d += w.t.system_answered ? ", and the system view answered" : ", and the system view did not answer";
  }
  if (!w.t.divergence.empty()) d += fmt::format(", and {}", w.t.divergence.Meaning());
  if (w.t.truncated > 0) {
    d += fmt::format(", and {} answer(s) did not fit, so the two views were not compared", w.t.truncated);
  }
  return d;
}

// The budget sentence is added only when some queries were skipped.
std::string NothingAnsweredDetail(int not_asked, int total) {
  std::string d =
      "no resolver answered, and with only our own view there is no way to tell a name that does not resolve from one this view cannot see";
  if (not_asked > 0) {
    d += fmt::format(". {} of {} queries were not asked, because this layer ran out of its budget first",
                     not_asked, total);
  }
  return d;
}

// Some or all of what was found is the unspecified address: a filter blocked the name.
std::optional<Verdict> Blocked(const WalkFacts& w) {
  // Nowhere keeps the unspecified addresses in the order of w.found. If there are none, this is no
  // verdict and Decide moves on.
  const auto none = Nowhere(w.found);
  if (none.empty()) return std::nullopt;
  const std::string which = fmt::format("{}", fmt::join(none, " and "));
  if (none.size() == w.found.size()) {
    return Verdict{
        status::kFail,
        {},
        fmt::format(
            "every address found for this name is the unspecified address ({}), which means \"nowhere\" - that is how a DNS filter blocks a name, so there is nothing to connect to and the address is not passed on",
            which)};
  }
  return Verdict{
      status::kWarn,
      {},
      fmt::format(
          "{} of {} address(es) found for this name are the unspecified address ({}), which means \"nowhere\" - that is how a DNS filter blocks a name, so only the other {} are passed on to be connected to",
          none.size(), w.found.size(), which, w.found.size() - none.size())};
}

}  // namespace

// The order of the checks below is the policy. Moving one check would change which verdict wins
// when several conditions hold together.
Verdict Decide(const WalkFacts& w) {
  const auto& div = w.t.divergence;
  const int not_asked = w.t.not_asked;
  const int refused = Count(w.seen, report::kNoAnswerRefusedByRule);
  // Counts the direct answers, plus one if the system view answered.
  const int answered = w.t.direct + (w.t.system_answered ? 1 : 0);
  const bool agreed_none = div == report::kDivergenceAgreeNone || div == report::kDivergenceNeitherAnswered;
  // Answers came back but no address was found, and the views were not classified against each
  // other.
  const bool nothing_found = div.empty() && w.found.empty() && answered >= 1;

  // A name is never called unresolvable when part of the asking never happened.
  if ((agreed_none || nothing_found) && refused + not_asked > 0) {
    return {status::kUnknown, not_asked > 0 ? status::kSkippedBudget : status::kProbeError,
            NotFinishedDetail(not_asked, refused, w.t.total)};
  }
  // Runs before the divergence checks, so a filter's unspecified answer is reported as blocking
  // even when the views disagree.
  if (auto v = Blocked(w)) return *v;
  if (div == report::kDivergenceDisjoint) return {status::kWarn, {}, DivergenceDetail(w)};
  if (agreed_none) return {status::kFail, {}, DivergenceDetail(w)};
  // With truncated answers the views were not compared, so this falls through to PASS. That PASS
  // detail mentions the truncation.
  if (nothing_found && w.t.truncated == 0) return {status::kFail, {}, OneLensDetail(w.resolvers)};
  if (answered >= 1) return {status::kPass, {}, AnsweredDetail(w, not_asked)};
  // Reached only when neither the direct queries nor the system view answered.
  return {status::kUnknown, SilenceReason(w.seen), NothingAnsweredDetail(not_asked, w.t.total)};
}

}  // namespace lv::resolve
