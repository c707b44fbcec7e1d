/*
 * Dials UDP on Linux: a non-blocking, close-on-exec descriptor connected to the address. Its reads
 * and writes retry until they complete, fail, or reach the earlier of the dial-time deadline and
 * the deadline of the call's context.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <fmt/format.h>

#include "adapter/dial/endpoint.h"
#include "adapter/dial/wait.h"
#include "adapter/dns/socket.h"

namespace lv::dns {
namespace {

using Clock = Context::Clock;


Error sysError(std::string_view op, const std::string& address, int errnum) {
  return Error(fmt::format("{} udp {}: {}", op, address, std::strerror(errnum)));
}

class udpConn : public dial::Conn {
 public:
  udpConn(int fd, std::string address, Clock::time_point deadline)
      : fd_(fd), address_(std::move(address)), deadline_(deadline) {}
  ~udpConn() override { Close(); }

  Result<std::size_t> Read(const Context& ctx, std::span<char> into) override {
    return io(ctx, POLLIN, "read from", [&] { return ::recv(fd_, into.data(), into.size(), 0); });
  }
  Result<std::size_t> Write(const Context& ctx, std::string_view bytes) override {
    // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE, so the failure comes back as an error
    // instead.
    return io(ctx, POLLOUT, "write to",
              [&] { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); });
  }
  void Close() override {
    // fd_ is set to -1 after closing, so a second Close does nothing and any later read or write
    // fails with a closed-socket error.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  // Repeats op until it completes, fails, or the earlier of the two deadlines passes.
  template <class Op>
  Result<std::size_t> io(const Context& ctx, short events, std::string_view verb, Op op) {
    if (fd_ < 0) return Fail(fmt::format("{} udp {}: the socket is closed", verb, address_));
    for (;;) {
      if (auto err = ctx.Err())
        return Fail(err->Wrap(fmt::format("{} udp {}: {}", verb, address_, err->Text())));
      ssize_t n = op();
      if (n >= 0) return static_cast<std::size_t>(n);
      // EINTR is handled like a full buffer: the call waits for readiness and tries again.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        return Fail(sysError(verb, address_, errno));
      // The socket's own deadline and the caller's, whichever comes first; a cancellation at once.
      auto [waitCtx, release] = Context::WithDeadline(ctx, deadline_);
      auto ready = dial::WaitFd(waitCtx, fd_, events);
      // Frees the context built for this pass before the outcome is examined and before the next
      // pass builds another.
      release();
      // A deadline error while ctx is still live means the socket's own deadline passed, and it is
      // reported that way; any other failure belongs to the caller and is wrapped.
      if (!ready && ready.error().Is(ErrDeadlineExceeded) && !ctx.Done()) {
        return Fail(Error::Of(ErrDeadlineExceeded,
                              fmt::format("{} udp {}: the socket's deadline passed", verb, address_)));
      }
      if (!ready) return Fail(ready.error().Wrap(fmt::format("{} udp {}: {}", verb, address_, ready.error().Text())));
    }
  }

  int fd_;
  std::string address_;
  Clock::time_point deadline_;
};

}  // namespace

Result<std::unique_ptr<dial::Conn>> Socket(const Context& ctx, const std::string& address) {
  auto deadline = ctx.Deadline();
  if (!deadline) return Fail(Error::Of(errNoDeadline));
  auto e = dial::EndpointOf(address);
  if (!e) return Fail(e.error());
  // SOCK_NONBLOCK makes send and recv return EAGAIN instead of blocking, which is what lets io
  // bound every wait.
  int fd = ::socket(e->family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(sysError("open", address, errno));
  // Made before connect, so a failed connect still closes the descriptor when conn is destroyed.
  auto conn = std::make_unique<udpConn>(fd, address, *deadline);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&e->addr), e->len) != 0) {
    return Fail(sysError("dial", address, errno));
  }
  return conn;
}

}  // namespace lv::dns
