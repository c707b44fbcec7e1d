#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "adapter/dial/wait.h"

namespace lv::dial {
namespace {

using namespace std::chrono_literals;

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds) ::close(fd);
  }
  int Read() const { return fds[0]; }
  int Write() const { return fds[1]; }
};

// Several descriptors at once: the one that is ready is named and the others are not; the caller's own
// time ends the wait without an error; a cancellation ends it at once.
TEST(WaitFds, EndsOnAnyReadinessTheCallersTimeOrCancellation) {
  Pipe a, b;
  std::jthread writer([&b] {
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(::write(b.Write(), "x", 1), 1);
  });
  pollfd fds[2] = {{a.Read(), POLLIN, 0}, {b.Read(), POLLIN, 0}};
  ScopedContext bounded{Context(), 10s};
  auto ready = WaitFds(bounded, fds);
  ASSERT_TRUE(ready) << ready.error().Text();
  EXPECT_EQ(*ready, 1);
  EXPECT_EQ(fds[0].revents, 0);
  EXPECT_TRUE(fds[1].revents & POLLIN);

  char got = 0;
  ASSERT_EQ(::read(b.Read(), &got, 1), 1);
  auto none = WaitFds(Context(), fds, Context::Clock::now() + 30ms);
  ASSERT_TRUE(none) << none.error().Text();
  EXPECT_EQ(*none, 0);
  auto past = WaitFds(Context(), fds, Context::Clock::now() - 1s);  // a moment passed still looks once
  ASSERT_TRUE(past);
  EXPECT_EQ(*past, 0);

  ScopedContext ctx{Context()};
  const auto started = Context::Clock::now();
  std::jthread canceller([&ctx] {
    std::this_thread::sleep_for(50ms);
    ctx.Cancel();
  });
  auto canceled = WaitFds(ctx, fds);
  ASSERT_FALSE(canceled);
  EXPECT_TRUE(canceled.error().Is(kErrCanceled));
  EXPECT_LT(Context::Clock::now() - started, 10s);  // nothing else could have ended it

  // A hang-up counts as ready, and waiting on nothing is a wait on the time alone.
  ::close(a.fds[1]);
  a.fds[1] = -1;
  auto hung = WaitFds(Context(), std::span(fds, 1));
  ASSERT_TRUE(hung);
  EXPECT_TRUE(fds[0].revents & POLLHUP);
  auto nothing = WaitFds(Context(), std::span<pollfd>(), Context::Clock::now() + 10ms);
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, 0);
}

}  // namespace
}  // namespace lv::dial
