#include "adapter/dns/socket.h"

#include <algorithm>
#include <climits>

#include <fmt/format.h>

#include "adapter/dial/endpoint.h"
#include "adapter/dial/sockets.h"
#include "adapter/dial/wait.h"

namespace lv::dns {
namespace {

using Clock = Context::Clock;

Error sysError(std::string_view op, const std::string& address, int err) {
  return Error(fmt::format("{} udp {}: {}", op, address, dial::SocketErrorText(err)));
}

class udpConn : public dial::Conn {
 public:
  udpConn(dial::SocketHandle s, std::string address, Clock::time_point deadline)
      : s_(s), address_(std::move(address)), deadline_(deadline) {}
  ~udpConn() override { Close(); }

  Result<std::size_t> Read(const Context& ctx, std::span<char> into) override {
    return io(ctx, POLLIN, "read from", [&] { return ::recv(s_, into.data(), clamp(into.size()), 0); });
  }
  // A datagram socket raises no broken-pipe signal, so sending needs no flag against one.
  Result<std::size_t> Write(const Context& ctx, std::string_view bytes) override {
    return io(ctx, POLLOUT, "write to", [&] { return ::send(s_, bytes.data(), clamp(bytes.size()), 0); });
  }
  void Close() override {
    dial::CloseSocket(s_);
    s_ = dial::kNoSocket;
  }

 private:
  // Winsock counts lengths in int.
  static int clamp(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); }

  // Repeats op until it completes, fails, or the earlier of the two deadlines passes.
  template <class Op>
  Result<std::size_t> io(const Context& ctx, short events, std::string_view verb, Op op) {
    if (s_ == dial::kNoSocket) return Fail(fmt::format("{} udp {}: the socket is closed", verb, address_));
    for (;;) {
      if (auto err = ctx.Err())
        return Fail(err->Wrap(fmt::format("{} udp {}: {}", verb, address_, err->Text())));
      const auto n = op();
      if (n >= 0) return static_cast<std::size_t>(n);
      if (const int err = dial::LastSocketError(); !dial::WouldBlock(err))
        return Fail(sysError(verb, address_, err));
      // The socket's own deadline and the caller's, whichever comes first; a cancellation at once.
      auto [waitCtx, release] = Context::WithDeadline(ctx, deadline_);
      auto ready = dial::WaitFd(waitCtx, s_, events);
      release();
      if (!ready && ready.error().Is(ErrDeadlineExceeded) && !ctx.Done()) {
        return Fail(Error::Of(ErrDeadlineExceeded,
                              fmt::format("{} udp {}: the socket's deadline passed", verb, address_)));
      }
      if (!ready)
        return Fail(ready.error().Wrap(fmt::format("{} udp {}: {}", verb, address_, ready.error().Text())));
    }
  }

  dial::SocketHandle s_;
  std::string address_;
  Clock::time_point deadline_;
};

}  // namespace

Result<std::unique_ptr<dial::Conn>> Socket(const Context& ctx, const std::string& address) {
  auto deadline = ctx.Deadline();
  if (!deadline) return Fail(Error::Of(errNoDeadline));
  auto e = dial::EndpointOf(address);
  if (!e) return Fail(e.error());
  const dial::SocketHandle s = dial::OpenSocket(e->family, SOCK_DGRAM, 0);
  if (s == dial::kNoSocket) return Fail(sysError("open", address, dial::LastSocketError()));
  auto conn = std::make_unique<udpConn>(s, address, *deadline);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&e->addr), e->len) != 0) {
    return Fail(sysError("dial", address, dial::LastSocketError()));
  }
  return conn;
}

}  // namespace lv::dns
