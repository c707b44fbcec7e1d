#include "core/report/answer.h"

#include <gtest/gtest.h>

namespace lv::report {
namespace {

TEST(Unwired, TheFirstMissingPortInTheOrderGivenSpeaks) {
  EXPECT_FALSE(Unwired({{true, "a is missing"}, {true, "b is missing"}}));
  auto a = Unwired({{true, "a is missing"}, {false, "b is missing"}, {false, "c is missing"}});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, status::kUnknown);
  EXPECT_EQ(a->reason, status::kProbeError);
  EXPECT_EQ(a->detail, "b is missing");
  EXPECT_TRUE(a->findings.empty());
}

TEST(Unfinished, SaysWhatStoppedTheLayer) {
  Answer a = Unfinished(Error("a worker could not start"));
  EXPECT_EQ(a.status, status::kUnknown);
  EXPECT_EQ(a.reason, status::kProbeError);
  EXPECT_EQ(a.detail, "this layer could not finish: a worker could not start");
}

}  // namespace
}  // namespace lv::report
