#include "base/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace lv {
namespace {

using namespace std::chrono_literals;

TEST(Context, CancelReachesEveryDescendantAndWakesWaiters) {
  ScopedContext parent{Context()};
  ScopedContext child{parent, 1h};
  ScopedContext grandchild{Context(child)};
  EXPECT_FALSE(grandchild.Done());

  std::thread t([&] {
    std::this_thread::sleep_for(20ms);
    parent.Cancel();
  });
  EXPECT_TRUE(grandchild.WaitFor(10s));  // woken well before the 10 s
  t.join();
  ASSERT_TRUE(grandchild.Err());
  EXPECT_TRUE(Is(*grandchild.Err(), kErrCanceled));
  EXPECT_TRUE(Is(*child.Err(), kErrCanceled));
}

TEST(Context, ChildCancelLeavesParentAlone) {
  ScopedContext parent{Context()};
  ScopedContext child{Context(parent)};
  child.Cancel();
  EXPECT_TRUE(child.Done());
  EXPECT_FALSE(parent.Done());
}

TEST(Context, DeadlineTellsItselfApartFromCancel) {
  ScopedContext ctx{Context(), 10ms};
  EXPECT_TRUE(ctx.WaitFor(10s));
  ASSERT_TRUE(ctx.Err());
  EXPECT_TRUE(Is(*ctx.Err(), kErrTimeout));
  EXPECT_FALSE(Is(*ctx.Err(), kErrCanceled));
  EXPECT_EQ(ctx.Err()->Text(), "this layer's time ran out");
  EXPECT_EQ(*ctx.Remaining(), Context::Clock::duration::zero());
}

TEST(Context, ChildDeadlineNeverLaterThanParent) {
  ScopedContext parent{Context(), 1s};
  ScopedContext child{parent, 1h};
  EXPECT_EQ(child.Deadline(), parent.Deadline());
  ScopedContext shorter{parent, 1ms};
  EXPECT_LT(*shorter.Deadline(), *parent.Deadline());
  EXPECT_FALSE(Context().Deadline());
}

TEST(Context, ChildOfCancelledParentStartsCancelled) {
  ScopedContext parent{Context()};
  parent.Cancel();
  ScopedContext child{parent, 1h};
  EXPECT_TRUE(child.Done());
  EXPECT_FALSE(child.WaitFor(0ms) == false);
}

TEST(Context, WaitWithoutEndTimesOut) {
  EXPECT_FALSE(Context().WaitFor(5ms));
}

// A wait reads the context's own clock: a substituted clock that stands still holds it for any real
// time, and moving that clock past the deadline (or the time waited for) ends it.
TEST(Context, SubstitutedClockDrivesWaits) {
  auto now = std::make_shared<std::atomic<Context::Clock::rep>>(0);
  Context clocked([now] { return Context::Clock::time_point(Context::Clock::duration(now->load())); });
  auto advance = [now](Context::Clock::duration d) { *now += d.count(); };
  ScopedContext ctx{clocked, 1h};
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
  EXPECT_TRUE(Is(*ctx.Err(), kErrTimeout));
}

// A step may hand its child context on (a copy kept by a worker); once the step's scope ends, the copy
// reads as cancelled and a hook registered on it has run, while the parent goes on.
TEST(Context, LeavingTheScopeCancelsTheChild) {
  Context parent;
  std::optional<Context> kept;
  bool hook_ran = false;
  {
    ScopedContext step{parent, 1h};
    kept = step;
    kept->OnCancel([&hook_ran] { hook_ran = true; });
    EXPECT_FALSE(kept->Done());
  }
  ASSERT_TRUE(kept->Err());
  EXPECT_TRUE(Is(*kept->Err(), kErrCanceled));
  EXPECT_TRUE(hook_ran);
  EXPECT_FALSE(parent.Done());
}

}  // namespace
}  // namespace lv
