#include "adapter/pac/lines.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lv::pac {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Waits until fd is ready for events; false at the deadline.
bool Ready(int fd, short events, Deadline deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      timeout = static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30));
    }
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, timeout);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // let the read or write report it
  }
}

}  // namespace

lv::Result<std::optional<std::string>> LineReader::Next(std::size_t max, Deadline deadline) {
  for (;;) {
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      if (nl > max) return Fail(Error::Of(ErrLineTooLong));
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return std::optional<std::string>(std::move(line));
    }
    if (buffer_.size() > max) return Fail(Error::Of(ErrLineTooLong));
    if (ended_) return std::optional<std::string>();
    if (!Ready(fd_, POLLIN, deadline)) return Fail(Error::Of(ErrLineTimeout));
    char chunk[4096];
    const std::size_t want = std::min(sizeof chunk, max + 1 - buffer_.size());
    const ssize_t n = ::read(fd_, chunk, want);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Fail(std::string("reading failed: ") + std::strerror(errno));
    }
    if (n == 0) {
      ended_ = true;
      continue;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

lv::Result<void> WriteAll(int fd, std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    if (!Ready(fd, POLLOUT, deadline)) return Fail(Error::Of(ErrLineTimeout));
    const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kChunk));
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Fail(std::string("writing failed: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace lv::pac
