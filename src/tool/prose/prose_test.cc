/*
 * Checks Span on both sides of each unit threshold and in either order, the three cases of
 * Distance, Clock and RFC3339 from year 1 to 9999 and before 1970, and the list and count
 * phrasings.
 */
#include "tool/prose/prose.h"

#include <gtest/gtest.h>

namespace lv::prose {
namespace {

using std::chrono::seconds;

TEST(Prose, SpansAtEveryBoundary) {
  const Time t0{seconds(1'700'000'000)};
  // Each pair is a gap in seconds and its phrase. 63072000 + 3600 falls past the two-year limit
  // for days and truncates to 1 year.
  const std::pair<std::int64_t, std::string_view> cases[] = {
      {0, "0 seconds"},          {1, "1 second"},
      {119, "119 seconds"},      {120, "2 minutes"},
      {7199, "119 minutes"},     {7200, "2 hours"},
      {172799, "47 hours"},      {172800, "2 days"},
      {63071999, "729 days"},    {63072000 + 3600, "1 year"},
      {31557600 * 3, "3 years"},
  };
  for (auto [s, want] : cases) {
    EXPECT_EQ(Span(t0, t0 + seconds(s)), want) << s;
    EXPECT_EQ(Span(t0 + seconds(s), t0), want) << s;
  }
  EXPECT_EQ(Distance(t0, t0 + seconds(5)), "in 5 seconds");
  EXPECT_EQ(Distance(t0, t0 - seconds(5)), "5 seconds ago");
  EXPECT_EQ(Distance(t0, t0), "now");
}

TEST(Prose, ClocksAcrossTheYears) {
  EXPECT_EQ(Clock(Time{seconds(1'136'214'245)}), "2006-01-02 15:04:05 UTC");
  EXPECT_EQ(Clock(Time{seconds(253402300799)}), "9999-12-31 23:59:59 UTC");
  EXPECT_EQ(RFC3339(Time{seconds(-62135596800)}), "0001-01-01T00:00:00Z");
  // Half a second prints as .5 once the trailing zeros are dropped.
  EXPECT_EQ(RFC3339(Time{seconds(0)}, 500'000'000), "1970-01-01T00:00:00.5Z");
  EXPECT_EQ(RFC3339(Time{seconds(-1)}), "1969-12-31T23:59:59Z");
}

TEST(Prose, Lists) {
  EXPECT_EQ(Capped({}, 5), "");
  EXPECT_EQ(Capped({"a"}, 5), "a");
  EXPECT_EQ(Capped({"a", "b", "c"}, 5), "a, b and c");
  EXPECT_EQ(Capped({"a", "b", "c", "d"}, 2), "a, b and 2 more");
  EXPECT_EQ(Count(1, "block"), "1 block");
  EXPECT_EQ(Count(0, "block"), "0 blocks");
  EXPECT_EQ(Raised("certificate 1"), "Certificate 1");
}

}  // namespace
}  // namespace lv::prose
