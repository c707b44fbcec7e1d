// The ways a layer that tries every address at once fails to finish, one table for every such layer's
// tests: its time had run out before any attempt (each address is then a row that was never tried), or
// an attempt fell over inside this program. Either way the layer hands nothing on.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/report/answer.h"

namespace lv::report::testing {

struct UnfinishedCase {
  std::string name;
  std::optional<std::chrono::nanoseconds> allowed;  // the layer's time; none: no deadline
  bool second_throws;                               // the attempt at the second address falls over
  std::optional<int> calls;                         // how often the layer's port was called
  status::Reason reason;
  std::string detail;
  std::size_t not_attempted;  // every finding is a row that was never tried
};

// The cases, given the detail the layer writes when its time ran out before it tried two addresses.
inline std::vector<UnfinishedCase> UnfinishedCases(std::string out_of_time) {
  using namespace std::chrono_literals;
  return {
      {"deadline already passed", -1s, false, 0, status::kSkippedBudget, std::move(out_of_time), 2},
      {"fault inside an attempt", std::nullopt, true, std::nullopt, status::kProbeError,
       "this layer could not finish: attempt 1 fell over inside this program: boom", 0},
  };
}

// What every layer's answer shows; the rows' own fields are the layer's to check.
inline void ExpectUnfinished(const UnfinishedCase& c, const Answer& a, int calls) {
  if (c.calls) {
    EXPECT_EQ(calls, *c.calls);
  }
  EXPECT_EQ(a.status, status::kUnknown);
  EXPECT_EQ(a.reason, c.reason);
  EXPECT_EQ(a.detail, c.detail);
  EXPECT_EQ(a.findings.size(), c.not_attempted);
}

// A layer that could not start: unknown for the reason given, with no findings.
inline void ExpectNotStarted(const Answer& a, const status::Reason& reason, const std::string& detail) {
  EXPECT_EQ(a.status, status::kUnknown);
  EXPECT_EQ(a.reason, reason);
  EXPECT_EQ(a.detail, detail);
  EXPECT_TRUE(a.findings.empty());
}

}  // namespace lv::report::testing
