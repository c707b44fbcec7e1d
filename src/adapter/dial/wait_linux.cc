#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "adapter/dial/wait.h"

namespace lv::dial {
namespace {

// An eventfd the context's cancellation writes to, for as long as one wait lasts.
class Wakeup {
 public:
  explicit Wakeup(const Context& ctx) : ctx_(ctx), fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ >= 0) {
      const int fd = fd_;
      hook_ = ctx_.OnCancel([fd] {
        const std::uint64_t one = 1;
        (void)!::write(fd, &one, sizeof one);
      });
    }
  }
  ~Wakeup() {
    if (fd_ < 0) return;
    ctx_.DropHook(hook_);  // after this the hook can no longer run, so the descriptor may go
    ::close(fd_);
  }
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  int Fd() const { return fd_; }

 private:
  Context ctx_;
  int fd_;
  Context::HookID hook_ = 0;
};

// Milliseconds until the context's deadline or until, whichever comes first, rounded up so the last wait
// does not spin; -1 without either.
int TimeoutFor(const Context& ctx, Until until) {
  auto left = ctx.Remaining();
  if (until) {
    const auto mine = std::max(*until - Context::Clock::now(), Context::Clock::duration::zero());
    left = left ? std::min(*left, mine) : mine;
  }
  if (!left) return -1;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(*left).count();
  return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

// WaitFds, naming what it waits on (for the one failure that is its own).
Result<int> Poll(const Context& ctx, std::span<pollfd> fds, Until until, std::string_view what) {
  Wakeup wake(ctx);
  if (wake.Fd() < 0) return Fail(fmt::format("no wakeup descriptor could be made: {}", std::strerror(errno)));
  std::vector<pollfd> p(fds.begin(), fds.end());
  p.push_back({wake.Fd(), POLLIN, 0});
  for (;;) {
    if (auto err = ctx.Err()) return Fail(*err);
    for (auto& e : p) e.revents = 0;
    const int timeout = TimeoutFor(ctx, until);
    const int n = ::poll(p.data(), p.size(), timeout);
    if (n < 0 && errno != EINTR) return Fail(fmt::format("waiting on {}: {}", what, std::strerror(errno)));
    const auto ready = std::count_if(p.begin(), p.end() - 1, [](const pollfd& e) { return e.revents != 0; });
    if (ready > 0 || (n == 0 && timeout == 0 && until && Context::Clock::now() >= *until)) {
      for (std::size_t i = 0; i < fds.size(); ++i) fds[i].revents = p[i].revents;
      return static_cast<int>(ready);
    }
  }
}

}  // namespace

Result<int> WaitFds(const Context& ctx, std::span<pollfd> fds, Until until) {
  return Poll(ctx, fds, until, "a descriptor");
}

Result<short> WaitFd(const Context& ctx, SocketHandle fd, short events) {
  pollfd p{fd, events, 0};
  auto n = Poll(ctx, std::span(&p, 1), std::nullopt, "a socket");
  if (!n) return Fail(n.error());
  return p.revents;
}

}  // namespace lv::dial
