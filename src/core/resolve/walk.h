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
struct Answer {
  std::string code;
  report::NoAnswer no_answer;
  bool truncated = false;
  bool stray = false;    // a readable reply answered some other question
  std::string not_sent;  // why the query never left, when it did not
  std::vector<std::string> addresses;
  std::chrono::nanoseconds elapsed{0};
};

struct Tallies {
  int total = 0;      // queries planned
  int direct = 0;     // direct queries that got an answer
  int not_asked = 0;  // queries skipped for lack of budget
  bool system_asked = false;
  bool system_answered = false;
  report::Divergence divergence;
  int truncated = 0;
};

// Findings per NoAnswer word, over the direct queries and the system lookup.
using SeenCounts = std::map<std::string, int, std::less<>>;

// How long one query may take: not asked at all, or asked with an optional limit.
struct QueryCap {
  bool asked = true;
  std::optional<std::chrono::nanoseconds> limit;
};
QueryCap CapFor(const Context& ctx, const Input& in, int queries_left);

Answer AskDirect(const Context& ctx, const Input& in, const std::string& resolver, dnsmsg::Type t,
                 int queries_left);
report::Finding DirectFinding(const Input& in, const std::string& resolver, dnsmsg::Type t, const Answer& a);

struct SystemOutcome {
  SystemAnswer got;
  std::chrono::nanoseconds elapsed{0};
  std::string failed_with;  // the failure code our own queries got, when the platform's "try again" was that
};
// The response code of a direct finding whose reply was a failure (SERVFAIL, REFUSED, ...), if any.
std::string FailureCode(const std::vector<report::Finding>& direct);
SystemOutcome AskSystem(const Context& ctx, const Input& in, int queries_left);
report::Finding SystemFinding(const Input& in, const SystemOutcome& s);

// How the direct addresses relate to the system's (duplicates ignored).
report::Divergence Classify(const std::vector<std::string>& direct, const std::vector<std::string>& system,
                            bool direct_answered, bool system_answered);

struct Verdict {
  status::Status status;
  status::Reason reason;
  std::string detail;
};
struct WalkFacts {
  Tallies t;
  SeenCounts seen;
  int resolvers = 0;
  std::vector<std::string> found;  // every address of every finding
};
Verdict Decide(const WalkFacts& w);

// Appends the addresses of from that into does not hold yet, in order.
void AppendNew(std::vector<std::string>& into, const std::vector<std::string>& from);

// The unspecified addresses among addresses, in order: the answer DNS filters give for a blocked name.
std::vector<std::string> Nowhere(const std::vector<std::string>& addresses);
// The addresses without the unspecified ones: those worth connecting to.
std::vector<std::string> Somewhere(const std::vector<std::string>& addresses);
// ", and 0.0.0.0 is the address that means ..." for an answer holding one, else empty.
std::string NowhereClause(const std::vector<std::string>& addresses);

}  // namespace lv::resolve
