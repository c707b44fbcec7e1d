/*
 * Tests tie-breaking in Worst, case-sensitive status words, the message Severity throws, and
 * lookups in the reason vocabulary.
 */
#include "core/status/status.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace lv::status {
namespace {

TEST(Status, WorstKeepsEarlierOnTiesAndStartsFromPass) {
  struct Case {
    std::vector<Status> in;
    Status want;
  } cases[] = {
      {{kWarn, kUnknown, kPass}, kWarn},        {{kUnknown, kWarn}, kWarn}, {{}, kPass}, {{kFail}, kFail},
      {{kPass, kUnknown, kFail, kWarn}, kFail},
  };
  // Example: {UNKNOWN, WARN} gives WARN, because severity 2 beats 3. The empty list gives the PASS
  // starting value.
  for (const auto& c : cases) EXPECT_EQ(Worst(c.in), c.want);
}

TEST(Status, Words) {
  // Matching is exact, so lowercase "pass" is invalid. It still requires detail, because only the
  // exact word PASS is exempt.
  EXPECT_FALSE(Status("pass").Valid());
  EXPECT_TRUE(Status("pass").RequiresDetail());
  EXPECT_FALSE(kPass.RequiresDetail());
  EXPECT_TRUE(kUnknown.RequiresReason());
  EXPECT_FALSE(kFail.RequiresReason());
  EXPECT_EQ(kFail.Severity(), 1);
  EXPECT_EQ(kPass.Severity(), 4);
  // The message must quote the offending word, as text::Quote renders it.
  try {
    (void)Status("MAYBE").Severity();
    FAIL() << "no throw";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), R"(status: severity requested for unknown status "MAYBE")");
  }
}

TEST(Reason, Vocabulary) {
  EXPECT_EQ(AllReasons().size(), 10u);
  EXPECT_TRUE(kSkippedBudget.Valid());
  EXPECT_FALSE(Reason("skipped").Valid());
  // A word outside the vocabulary is expected to have an empty description.
  EXPECT_EQ(Reason("skipped").Description(), "");
  EXPECT_EQ(kCredentialsRequired.Description(),
            "the proxy this URL goes through demands credentials, and this run has none to offer");
}

}  // namespace
}  // namespace lv::status
