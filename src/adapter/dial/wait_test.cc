#include "adapter/dial/wait.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace lv::dial {
namespace {

using namespace std::chrono_literals;

struct Pair {
  int fd[2] = {-1, -1};
  Pair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
  ~Pair() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
};

// A cancellation wakes the wait at once, without a deadline to run into; readiness and the deadline
// end it as well.
TEST(WaitFd, EndsOnReadinessCancellationOrDeadline) {
  Pair s;
  auto [ctx, cancel] = Context::WithCancel(Context::Background());
  const auto started = Context::Clock::now();
  std::jthread canceller([cancel = cancel] {
    std::this_thread::sleep_for(50ms);
    cancel();
  });
  auto waited = WaitFd(ctx, s.fd[0], POLLIN);
  ASSERT_FALSE(waited);
  EXPECT_TRUE(waited.error().Is(ErrCanceled));
  EXPECT_LT(Context::Clock::now() - started, 2s);  // no deadline: only the cancellation could end it

  auto [short_, release] = Context::WithTimeout(Context::Background(), 30ms);
  auto late = WaitFd(short_, s.fd[0], POLLIN);
  release();
  ASSERT_FALSE(late);
  EXPECT_TRUE(late.error().Is(ErrDeadlineExceeded));

  ASSERT_EQ(::write(s.fd[1], "x", 1), 1);
  auto ready = WaitFd(Context::Background(), s.fd[0], POLLIN);
  ASSERT_TRUE(ready) << ready.error().Text();
  EXPECT_TRUE(*ready & POLLIN);
}

// Budgets read the context's own clock, which a test may substitute.
TEST(Context, SubstitutedClockDrivesDeadlines) {
  auto now = std::make_shared<Context::Clock::time_point>(Context::Clock::time_point{} + 1h);
  auto [clocked, stop] = Context::WithClock(Context::Background(), [now] { return *now; });
  auto [ctx, cancel] = Context::WithTimeout(clocked, 10s);
  EXPECT_EQ(ctx.Now(), *now);
  EXPECT_EQ(*ctx.Remaining(), 10s);
  *now += 4s;
  EXPECT_EQ(*ctx.Remaining(), 6s);
  EXPECT_FALSE(ctx.Err());
  *now += 6s;
  ASSERT_TRUE(ctx.Err());
  EXPECT_TRUE(ctx.Err()->Is(ErrDeadlineExceeded));
  cancel();
  stop();
}

}  // namespace
}  // namespace lv::dial
