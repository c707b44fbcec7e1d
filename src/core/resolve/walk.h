// The records one walk of the layer keeps, shared by its steps.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/resolve/resolve.h"

namespace lv::resolve {

// One direct query's outcome.
struct answer {
  std::string code;
  report::NoAnswer noAnswer;
  bool truncated = false;
  bool stray = false;  // a readable reply answered some other question
  std::string notSent;  // why the query never left, when it did not
  std::vector<std::string> addresses;
  std::chrono::nanoseconds elapsed{0};
};

struct tallies {
  int total = 0;     // queries planned
  int direct = 0;    // direct queries that got an answer
  int notAsked = 0;  // queries skipped for lack of budget
  bool systemAsked = false;
  bool systemAnswered = false;
  report::Divergence divergence;
  int truncated = 0;
};

// Findings per NoAnswer word, over the direct queries and the system lookup.
using seenCounts = std::map<std::string, int, std::less<>>;

// How long one query may take: not asked at all, or asked with an optional limit.
struct queryCap {
  bool asked = true;
  std::optional<std::chrono::nanoseconds> limit;
};
queryCap capFor(const Context& ctx, const Input& in, int queriesLeft);
// The context a query runs under: ctx itself, or ctx capped at the cap's limit.
std::pair<Context, Context::CancelFunc> contextFor(const Context& ctx, const queryCap& cap);

answer askDirect(const Context& ctx, const Input& in, const std::string& resolver, dnsmsg::Type t,
                 int queriesLeft);
report::Finding directFinding(const Input& in, const std::string& resolver, dnsmsg::Type t, const answer& a);

struct systemOutcome {
  SystemAnswer got;
  std::chrono::nanoseconds elapsed{0};
  std::string failedWith;  // the failure code our own queries got, when the platform's "try again" was that
};
// The response code of a direct finding whose reply was a failure (SERVFAIL, REFUSED, ...), if any.
std::string failureCode(const std::vector<report::Finding>& direct);
systemOutcome askSystem(const Context& ctx, const Input& in, int queriesLeft);
report::Finding systemFinding(const Input& in, const systemOutcome& s);

// How the direct addresses relate to the system's (duplicates ignored).
report::Divergence classify(const std::vector<std::string>& direct, const std::vector<std::string>& system,
                            bool directAnswered, bool systemAnswered);

struct verdict {
  status::Status status;
  status::Reason reason;
  std::string detail;
};
struct walkFacts {
  tallies t;
  seenCounts seen;
  int resolvers = 0;
  std::vector<std::string> found;  // every address of every finding
};
verdict decide(const walkFacts& w);

// Appends the addresses of from that into does not hold yet, in order.
void appendNew(std::vector<std::string>& into, const std::vector<std::string>& from);

// The unspecified addresses among addresses, in order: the answer DNS filters give for a blocked name.
std::vector<std::string> nowhere(const std::vector<std::string>& addresses);
// The addresses without the unspecified ones: those worth connecting to.
std::vector<std::string> somewhere(const std::vector<std::string>& addresses);
// ", and 0.0.0.0 is the address that means ..." for an answer holding one, else empty.
std::string nowhereClause(const std::vector<std::string>& addresses);

}  // namespace lv::resolve
