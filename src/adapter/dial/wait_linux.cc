#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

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

// Milliseconds until the deadline, rounded up so the last wait does not spin; -1 without one.
int TimeoutFor(const Context& ctx) {
  auto left = ctx.Remaining();
  if (!left) return -1;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(*left).count();
  return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

}  // namespace

Result<short> WaitFd(const Context& ctx, SocketHandle fd, short events) {
  Wakeup wake(ctx);
  if (wake.Fd() < 0) return Fail(fmt::format("no wakeup descriptor could be made: {}", std::strerror(errno)));
  for (;;) {
    if (auto err = ctx.Err()) return Fail(*err);
    pollfd p[2] = {{fd, events, 0}, {wake.Fd(), POLLIN, 0}};
    const int n = ::poll(p, 2, TimeoutFor(ctx));
    if (n < 0 && errno != EINTR) return Fail(fmt::format("waiting on a socket: {}", std::strerror(errno)));
    if (n > 0 && p[0].revents != 0) return p[0].revents;
  }
}

}  // namespace lv::dial
