// Layer L1: the target's name as this machine's resolvers answer our own queries (the direct view)
// and as the platform's lookup resolves it (the system view), and how the two views diverge.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/failures.h"
#include "core/dnsmsg/dnsmsg.h"
#include "core/report/answer.h"
#include "core/report/finding.h"
#include "core/status/status.h"

namespace lv::resolve {

// An exchange that fails for a refusal or a time-out carries kErrRefusedByRule or kErrTimeout, which the
// layer tells from other failures. This one says the query never left this machine (no socket could be
// made for the resolver's address).
inline constexpr ErrorId kErrNotSent{"the query was never sent"};

// Sends one query to one resolver and returns the reply that belongs to it.
using Exchange = std::function<lv::Result<dnsmsg::Bytes>(const Context& ctx, const std::string& resolver,
                                                         std::span<const std::uint8_t> query)>;
// A fresh identifier for every query; predictable ones would let an off-path answer pass as ours.
using QueryID = std::function<std::uint16_t()>;
struct SystemAnswer {
  std::vector<std::string> addresses;  // in the order the platform gave them
  bool via_platform = false;           // false when the program's own resolver had to do the work
  report::NoAnswer no_answer;          // empty when an answer came, "does not exist" included
  // The platform said "try again" (glibc's EAI_AGAIN), which a time-out and a resolver's failure reply
  // (SERVFAIL, REFUSED) both produce; NoAnswer then says timeout until the layer knows better.
  bool try_again = false;
};

// Looks a name up the way this system does.
using SystemLookup = std::function<SystemAnswer(const Context& ctx, const std::string& name)>;

// A line of the name-source declaration that was not understood.
struct Skipped {
  int line = 0;
  std::string why;
};

// Where this system looks names up, in the order it consults them ("files" is the hosts file).
struct NameSources {
  std::vector<std::string> order;
  bool declared = false;  // the system records an order of its own
  std::vector<resolve::Skipped> skipped;

  bool ConsultsHostsFile() const;
};

struct Input {
  std::string name;                    // ASCII form
  std::vector<std::string> resolvers;  // asked directly, in order
  std::string resolvers_from;          // carried for the report, not read here
  std::optional<Error> resolvers_error;
  resolve::Exchange exchange;
  resolve::QueryID query_id;
  SystemLookup system;
  NameSources sources;
  std::optional<Error> sources_error;
  std::chrono::nanoseconds per_query{0};  // zero or less: no cap of its own
};

// The layer's answer, and what it found for the layers below.
struct Result : report::Answer {
  std::vector<std::string> addresses;  // every address found
};

// One query per resolver and record type, one after the other, then the system lookup, each
// capped at an even share of what is left of ctx's deadline.
Result Ask(const Context& ctx, const Input& in);

}  // namespace lv::resolve
