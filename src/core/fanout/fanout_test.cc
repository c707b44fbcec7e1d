#include "core/fanout/fanout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace lv::fanout {
namespace {

using namespace std::chrono_literals;

// Nine items: the first wave must really run eight at once, and the ninth may start only after
// all eight have finished.
TEST(Over, RunsInWavesOfEightAndKeepsSlotsInInputOrder) {
  constexpr int kCount = 9;
  std::mutex mu;
  std::condition_variable cv;
  int in_flight = 0, max_in_flight = 0, finished = 0, finished_before_ninth = -1;
  bool saw_full_wave = false;
  std::vector<int> slots(kCount, -1);

  auto attempt = [&](int i) {
    std::unique_lock lock(mu);
    if (i == 8) finished_before_ninth = finished;
    max_in_flight = std::max(max_in_flight, ++in_flight);
    if (in_flight == kAtOnce) saw_full_wave = true;
    cv.notify_all();
    // Hold the first wave until all of it is running at once (bounded, so a fault cannot hang the test).
    if (i < kAtOnce) cv.wait_for(lock, 5s, [&] { return saw_full_wave; });
    slots[static_cast<std::size_t>(i)] = i * 10;
    --in_flight;
    ++finished;
  };

  ASSERT_TRUE(Over(kCount, attempt).has_value());
  EXPECT_TRUE(saw_full_wave);
  EXPECT_EQ(max_in_flight, kAtOnce);
  EXPECT_EQ(finished_before_ninth, kAtOnce);
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(slots[static_cast<std::size_t>(i)], i * 10) << i;
}

TEST(Over, CatchesFaultsAndReportsTheFirstByIndex) {
  struct Case {
    std::string name;
    std::set<int> throwing;
    std::function<void()> fault;
    std::string want;
  };
  const std::vector<Case> cases{
      {"standard exception",
       {2, 10},
       [] { throw std::runtime_error("boom"); },
       "attempt 2 fell over inside this program: boom"},
      {"later wave only",
       {11},
       [] { throw std::logic_error("bad state"); },
       "attempt 11 fell over inside this program: bad state"},
      {"not a standard exception",
       {0},
       [] { throw 7; },
       "attempt 0 fell over inside this program: an exception that carries no message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int kCount = 12;
    std::vector<std::atomic<bool>> ran(kCount);
    auto r = Over(kCount, [&](int i) {
      if (c.throwing.contains(i)) c.fault();
      ran[static_cast<std::size_t>(i)] = true;
    });
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().Text(), c.want);
    for (int i = 0; i < kCount; ++i)
      EXPECT_EQ(ran[static_cast<std::size_t>(i)].load(), !c.throwing.contains(i)) << i;
  }
}

TEST(Over, NothingToDo) {
  for (int count : {0, -3}) {
    bool called = false;
    EXPECT_TRUE(Over(count, [&](int) { called = true; }).has_value());
    EXPECT_FALSE(called);
  }
}

}  // namespace
}  // namespace lv::fanout

namespace lv::fanout {
namespace {

TEST(LimitFor, SmallerOfWhatIsLeftAndThePerAttemptLimit) {
  using std::chrono::seconds;
  struct Case {
    std::optional<std::chrono::nanoseconds> left;
    std::chrono::nanoseconds per;
    std::optional<std::chrono::nanoseconds> want;
  } cases[] = {
      {std::nullopt, seconds(0), std::nullopt},  // no deadline, no limit of its own
      {std::nullopt, seconds(10), seconds(10)},  // no deadline
      {seconds(25), seconds(10), seconds(10)},   // plenty left
      {seconds(4), seconds(10), seconds(4)},     // less left than the limit
      {seconds(4), seconds(0), seconds(4)},      // no limit of its own
      {seconds(0), seconds(10), seconds(0)},     // nothing left: not attempted
      {seconds(-1), seconds(10), seconds(0)},
  };
  for (const auto& c : cases) EXPECT_EQ(LimitFor(c.left, c.per), c.want);
}

}  // namespace
}  // namespace lv::fanout
