/*
 * Carries out the stream reads and writes over POSIX descriptors. Each call first waits for
 * readiness through dial::WaitFds under the deadline and the context, then makes one read or
 * write. It retries when the call is interrupted or the descriptor turns out not ready after all.
 */
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "adapter/dial/wait.h"
#include "adapter/pac/stream.h"

namespace lv::pac {

namespace {

// Waits until fd is ready for events: LineTimedOut() at the deadline (after one last look), the
// context's error once it is done.
lv::Result<void> Ready(const Context& ctx, int fd, short events, Deadline deadline) {
  pollfd p{fd, events, 0};
  auto n = dial::WaitFds(ctx, std::span(&p, 1), deadline);
  if (!n) return Fail(n.error());
  // A wait that ends with no ready descriptor means the deadline passed.
  if (*n == 0) return Fail(LineTimedOut());
  return {};
}

}  // namespace

lv::Result<std::size_t> ReadSome(const Context& ctx, int fd, char* buf, std::size_t n, Deadline deadline) {
  for (;;) {
    if (auto ready = Ready(ctx, fd, POLLIN, deadline); !ready) return Fail(ready.error());
    const ssize_t got = ::read(fd, buf, n);
    // A read of 0 bytes is the end of the stream and is returned as such.
    if (got >= 0) return static_cast<std::size_t>(got);
    // EAGAIN after a ready report loops back to wait again instead of failing.
    if (errno != EINTR && errno != EAGAIN)
      return Fail(std::string("reading failed: ") + std::strerror(errno));
  }
}

lv::Result<std::size_t> WriteSome(const Context& ctx, int fd, const char* data, std::size_t n,
                                  Deadline deadline) {
  for (;;) {
    if (auto ready = Ready(ctx, fd, POLLOUT, deadline); !ready) return Fail(ready.error());
    const ssize_t put = ::write(fd, data, n);
    if (put >= 0) return static_cast<std::size_t>(put);
    if (errno != EINTR && errno != EAGAIN)
      return Fail(std::string("writing failed: ") + std::strerror(errno));
  }
}

void CloseStream(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace lv::pac
