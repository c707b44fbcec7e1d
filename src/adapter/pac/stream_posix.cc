#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "adapter/pac/stream.h"

namespace lv::pac {

namespace {

// Waits until fd is ready for events; false at the deadline (after one last look).
bool Ready(int fd, short events, Deadline deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      timeout = left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30));
    }
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, timeout);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // let the read or write report it
    if (timeout == 0) return false;
  }
}

}  // namespace

lv::Result<std::size_t> ReadSome(int fd, char* buf, std::size_t n, Deadline deadline) {
  for (;;) {
    if (!Ready(fd, POLLIN, deadline)) return Fail(LineTimedOut());
    const ssize_t got = ::read(fd, buf, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR && errno != EAGAIN)
      return Fail(std::string("reading failed: ") + std::strerror(errno));
  }
}

lv::Result<std::size_t> WriteSome(int fd, const char* data, std::size_t n, Deadline deadline) {
  for (;;) {
    if (!Ready(fd, POLLOUT, deadline)) return Fail(LineTimedOut());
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
