#include "adapter/dial/wait.h"

#include <gtest/gtest.h>

#include <thread>

#include "adapter/dial/loopback_test.h"

namespace lv::dial {
namespace {

using namespace std::chrono_literals;

// A cancellation wakes the wait at once, without a deadline to run into; readiness and the deadline
// end it as well.
TEST(WaitFd, EndsOnReadinessCancellationOrDeadline) {
  LoopbackPair s;
  ScopedContext ctx{Context()};
  const auto started = Context::Clock::now();
  std::jthread canceller([&ctx] {
    std::this_thread::sleep_for(50ms);
    ctx.Cancel();
  });
  auto waited = WaitFd(ctx, s.Near(), POLLIN);
  ASSERT_FALSE(waited);
  EXPECT_TRUE(waited.error().Is(kErrCanceled));
  EXPECT_LT(Context::Clock::now() - started, 2s);  // no deadline: only the cancellation could end it

  ScopedContext short_{Context(), 30ms};
  auto late = WaitFd(short_, s.Near(), POLLIN);
  short_.Cancel();
  ASSERT_FALSE(late);
  EXPECT_TRUE(late.error().Is(kErrTimeout));

  // Room to write is there at once, and stays there across waits.
  for (int i = 0; i < 2; ++i) {
    auto writable = WaitFd(Context(), s.Near(), POLLOUT);
    ASSERT_TRUE(writable) << writable.error().Text();
    EXPECT_TRUE(*writable & POLLOUT);
  }

  // Data sent before the wait began, and still unread on the next wait.
  ASSERT_EQ(::send(s.Far(), "x", 1, 0), 1);
  for (int i = 0; i < 2; ++i) {
    auto ready = WaitFd(Context(), s.Near(), POLLIN);
    ASSERT_TRUE(ready) << ready.error().Text();
    EXPECT_TRUE(*ready & POLLIN);
  }
  char got = 0;
  ASSERT_EQ(::recv(s.Near(), &got, 1, 0), 1);

  // Data, and then the end of the stream, arriving while the wait is under way.
  std::jthread sender([&s] {
    std::this_thread::sleep_for(50ms);
    (void)::send(s.Far(), "y", 1, 0);
  });
  auto arrived = WaitFd(Context(), s.Near(), POLLIN);
  ASSERT_TRUE(arrived) << arrived.error().Text();
  ASSERT_EQ(::recv(s.Near(), &got, 1, 0), 1);
  EXPECT_EQ(got, 'y');
  sender.join();
  std::jthread closer([&s] {
    std::this_thread::sleep_for(50ms);
    s.CloseFar();
  });
  ScopedContext bounded{Context(), 5s};
  auto closed = WaitFd(bounded, s.Near(), POLLIN);
  ASSERT_TRUE(closed) << closed.error().Text();
  EXPECT_EQ(::recv(s.Near(), &got, 1, 0), 0);
}

// Budgets read the context's own clock, which a test may substitute.
TEST(Context, SubstitutedClockDrivesDeadlines) {
  auto now = std::make_shared<Context::Clock::time_point>(Context::Clock::time_point{} + 1h);
  Context clocked([now] { return *now; });
  ScopedContext ctx{clocked, 10s};
  EXPECT_EQ(ctx.Now(), *now);
  EXPECT_EQ(*ctx.Remaining(), 10s);
  *now += 4s;
  EXPECT_EQ(*ctx.Remaining(), 6s);
  EXPECT_FALSE(ctx.Err());
  *now += 6s;
  ASSERT_TRUE(ctx.Err());
  EXPECT_TRUE(ctx.Err()->Is(kErrTimeout));
  ctx.Cancel();
}

}  // namespace
}  // namespace lv::dial
