// What every layer answers: its status, the reason when that is UNKNOWN, the sentence saying what
// happened, and the findings behind it. A layer's result is an Answer, with what it hands to the next
// layer besides.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/report/finding.h"
#include "core/status/status.h"

namespace lv::report {

struct Answer {
  status::Status status;
  status::Reason reason;
  std::string detail;
  std::vector<Finding> findings;
};

// The answer of a layer that could not assess anything.
Answer Unknown(const status::Reason& reason, std::string detail);

// One port of a layer's input: whether it was supplied, and the sentence saying what its absence cost.
struct Port {
  bool wired;
  std::string_view missing;
};

// The answer for the first port that was not supplied, in the order given; none when all were.
std::optional<Answer> Unwired(std::initializer_list<Port> ports);

// The answer of a layer whose attempts could not all be run.
Answer Unfinished(const Error& err);

}  // namespace lv::report
