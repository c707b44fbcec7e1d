/*
 * Dials a connected UDP socket and wraps it in a Conn. Its reads and writes retry on would-block
 * and wait for readiness, never past the earlier of two deadlines: the one fixed at dialling and
 * the one on the context each call gets. Closing marks the handle gone, so any later call fails at
 * once with a closed-socket error.
 */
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

Error SysError(std::string_view op, const std::string& address, int err) {
  return Error(fmt::format("{} udp {}: {}", op, address, dial::SocketErrorText(err)));
}

class UdpConn : public dial::Conn {
 public:
  UdpConn(dial::SocketHandle s, std::string address, Clock::time_point deadline)
      : s_(s), address_(std::move(address)), deadline_(deadline) {}
  ~UdpConn() override { Close(); }

  Result<std::size_t> Read(const Context& ctx, std::span<char> into) override {
    return Io(ctx, POLLIN, "read from", [&] { return ::recv(s_, into.data(), Clamp(into.size()), 0); });
  }
  // A datagram socket raises no broken-pipe signal, so sending needs no flag against one.
  Result<std::size_t> Write(const Context& ctx, std::string_view bytes) override {
    return Io(ctx, POLLOUT, "write to", [&] { return ::send(s_, bytes.data(), Clamp(bytes.size()), 0); });
  }
  void Close() override {
    dial::CloseSocket(s_);
    s_ = dial::kNoSocket;
  }

 private:
  // Winsock counts lengths in int.
  static int Clamp(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); }

  // Repeats op until it completes, fails, or the earlier of the two deadlines passes.
  template <class Op>
  Result<std::size_t> Io(const Context& ctx, short events, std::string_view verb, Op op) {
    if (s_ == dial::kNoSocket) return Fail(fmt::format("{} udp {}: the socket is closed", verb, address_));
    for (;;) {
      // The caller's context is checked before every attempt, so a cancelled context fails even
      // when the socket is ready.
      if (auto err = ctx.Err())
        return Fail(err->Wrap(fmt::format("{} udp {}: {}", verb, address_, err->Text())));
      const auto n = op();
      if (n >= 0) return static_cast<std::size_t>(n);
      if (const int err = dial::LastSocketError(); !dial::WouldBlock(err))
        return Fail(SysError(verb, address_, err));
      // The socket's own deadline and the caller's, whichever comes first; a cancellation at once.
      ScopedContext wait_ctx{ctx, deadline_};
      auto ready = dial::WaitFd(wait_ctx, s_, events);
      // Only a timeout while the caller's context is still live can be the socket's own deadline.
      // With the socket due at 5 s and the caller at 2 s, the wait ends at 2 s with ctx done and
      // takes the next branch; with the two reversed, it ends at 5 s here.
      if (!ready && ready.error().Is(kErrTimeout) && !ctx.Done()) {
        return Fail(
            Error::Of(kErrTimeout, fmt::format("{} udp {}: the socket's deadline passed", verb, address_)));
      }
      // A cancellation or the caller's own deadline keeps its error kind under the added prefix.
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
  // A context without a deadline is refused before any socket is opened.
  if (!deadline) return Fail(Error::Of(kErrNoDeadline));
  auto e = dial::EndpointOf(address);
  if (!e) return Fail(e.error());
  const dial::SocketHandle s = dial::OpenSocket(e->family, SOCK_DGRAM, 0);
  if (s == dial::kNoSocket) return Fail(SysError("open", address, dial::LastSocketError()));
  // Built before connect so that, when connect fails, destroying conn closes the socket.
  auto conn = std::make_unique<UdpConn>(s, address, *deadline);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&e->addr), e->len) != 0) {
    return Fail(SysError("dial", address, dial::LastSocketError()));
  }
  return conn;
}

}  // namespace lv::dns
