#include "base/context.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace lv
