/*
 * Checks CompactDuration across rounding edges, each unit boundary and a negative value. Also
 * checks that Timestamp truncates to whole seconds, and its output at the epoch, just before it
 * and at the last second of year 9999.
 */
#include "core/display/clock.h"

#include <gtest/gtest.h>

namespace lv::display {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

TEST(Clock, CompactDuration) {
  // 999.5 ms rounds up to 1000 ms and so moves from the millisecond form to "1s"; 499 µs rounds
  // down to "0s".
  const struct {
    nanoseconds in;
    const char* want;
  } cases[] = {
      {0ns, "0s"},
      {499us, "0s"},
      {500us, "1ms"},
      {850ms, "850ms"},
      {999ms + 500us, "1s"},
      {1234ms, "1.234s"},
      {1s + 200ms + 400us, "1.2s"},
      {60s, "1m0s"},
      {2min + 3500ms, "2m3.5s"},
      {1h, "1h0m0s"},
      {26h + 1s + 10ms, "26h0m1.01s"},
      {-1500ms, "-1.5s"},
  };
  for (const auto& c : cases) EXPECT_EQ(CompactDuration(c.in), c.want) << c.in.count();
}

TEST(Clock, TimestampIsUTCWithWholeSeconds) {
  const struct {
    system_clock::time_point in;
    const char* want;
  } cases[] = {
      {sys_days{2025y / 1 / 31} + 9h + 5min + 999ms, "2025-01-31T09:05:00Z"},
      {system_clock::time_point{}, "1970-01-01T00:00:00Z"},
      {sys_days{1970y / 1 / 1} - 1ms, "1969-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(Timestamp(c.in), c.want);
  EXPECT_EQ(Timestamp(sys_seconds{sys_days{9999y / 12 / 31} + 23h + 59min + 59s}), "9999-12-31T23:59:59Z");
}

}  // namespace
}  // namespace lv::display
