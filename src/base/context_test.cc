#include "base/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace lv {
namespace {

using namespace std::chrono_literals;

TEST(Context, CancelReachesEveryDescendantAndWakesWaiters) {
  auto [parent, cancel] = Context::WithCancel(Context::Background());
  auto [child, child_cancel] = Context::WithTimeout(parent, 1h);
  auto [grandchild, gc_cancel] = Context::WithCancel(child);
  EXPECT_FALSE(grandchild.Done());

  std::thread t([&, c = cancel] {
    std::this_thread::sleep_for(20ms);
    c();
  });
  EXPECT_TRUE(grandchild.WaitFor(10s));  // woken well before the 10 s
  t.join();
  ASSERT_TRUE(grandchild.Err());
  EXPECT_TRUE(Is(*grandchild.Err(), ErrCanceled));
  EXPECT_TRUE(Is(*child.Err(), ErrCanceled));
}

TEST(Context, ChildCancelLeavesParentAlone) {
  auto [parent, cancel] = Context::WithCancel(Context::Background());
  auto [child, child_cancel] = Context::WithCancel(parent);
  child_cancel();
  EXPECT_TRUE(child.Done());
  EXPECT_FALSE(parent.Done());
  cancel();
}

TEST(Context, DeadlineTellsItselfApartFromCancel) {
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), 10ms);
  EXPECT_TRUE(ctx.WaitFor(10s));
  ASSERT_TRUE(ctx.Err());
  EXPECT_TRUE(Is(*ctx.Err(), ErrDeadlineExceeded));
  EXPECT_FALSE(Is(*ctx.Err(), ErrCanceled));
  EXPECT_EQ(*ctx.Remaining(), Context::Clock::duration::zero());
}

TEST(Context, ChildDeadlineNeverLaterThanParent) {
  auto [parent, cancel] = Context::WithTimeout(Context::Background(), 1s);
  auto [child, c2] = Context::WithTimeout(parent, 1h);
  EXPECT_EQ(child.Deadline(), parent.Deadline());
  auto [shorter, c3] = Context::WithTimeout(parent, 1ms);
  EXPECT_LT(*shorter.Deadline(), *parent.Deadline());
  EXPECT_FALSE(Context::Background().Deadline());
}

TEST(Context, ChildOfCancelledParentStartsCancelled) {
  auto [parent, cancel] = Context::WithCancel(Context::Background());
  cancel();
  auto [child, c2] = Context::WithTimeout(parent, 1h);
  EXPECT_TRUE(child.Done());
  EXPECT_FALSE(child.WaitFor(0ms) == false);
}

TEST(Context, WaitWithoutEndTimesOut) {
  EXPECT_FALSE(Context::Background().WaitFor(5ms));
}

// A wait reads the context's own clock: a substituted clock that stands still holds it for any real
// time, and moving that clock past the deadline (or the time waited for) ends it.
TEST(Context, SubstitutedClockDrivesWaits) {
  auto now = std::make_shared<std::atomic<Context::Clock::rep>>(0);
  auto [clocked, stop] = Context::WithClock(Context::Background(), [now] {
    return Context::Clock::time_point(Context::Clock::duration(now->load()));
  });
  auto advance = [now](Context::Clock::duration d) { *now += d.count(); };
  auto [ctx, cancel] = Context::WithTimeout(clocked, 1h);
  std::thread mover([&] {
    std::this_thread::sleep_for(20ms);
    advance(40min);
  });
  EXPECT_FALSE(ctx.WaitFor(30min));  // ends once the clock is moved, before the deadline
  EXPECT_EQ(ctx.Now().time_since_epoch(), 40min);
  mover.join();
  EXPECT_FALSE(ctx.Done());
  std::thread past([&] {
    std::this_thread::sleep_for(20ms);
    advance(21min);
  });
  EXPECT_TRUE(ctx.WaitUntil(ctx.Now() + 2h));  // the deadline, an hour after the start, comes first
  past.join();
  EXPECT_TRUE(Is(*ctx.Err(), ErrDeadlineExceeded));
  cancel();
  stop();
}

}  // namespace
}  // namespace lv
