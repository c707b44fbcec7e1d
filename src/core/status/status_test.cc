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
      {{WARN, UNKNOWN, PASS}, WARN},
      {{UNKNOWN, WARN}, WARN},
      {{}, PASS},
      {{FAIL}, FAIL},
      {{PASS, UNKNOWN, FAIL, WARN}, FAIL},
  };
  for (const auto& c : cases) EXPECT_EQ(Worst(c.in), c.want);
}

TEST(Status, Words) {
  EXPECT_FALSE(Status("pass").Valid());
  EXPECT_TRUE(Status("pass").RequiresDetail());
  EXPECT_FALSE(PASS.RequiresDetail());
  EXPECT_TRUE(UNKNOWN.RequiresReason());
  EXPECT_FALSE(FAIL.RequiresReason());
  EXPECT_EQ(FAIL.Severity(), 1);
  EXPECT_EQ(PASS.Severity(), 4);
  try {
    (void)Status("MAYBE").Severity();
    FAIL() << "no throw";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), R"(status: severity requested for unknown status "MAYBE")");
  }
}

TEST(Reason, Vocabulary) {
  EXPECT_EQ(AllReasons().size(), 10u);
  EXPECT_TRUE(SkippedBudget.Valid());
  EXPECT_FALSE(Reason("skipped").Valid());
  EXPECT_EQ(Reason("skipped").Description(), "");
  EXPECT_EQ(CredentialsRequired.Description(),
            "the proxy this URL goes through demands credentials, and this run has none to offer");
}

}  // namespace
}  // namespace lv::status
