/*
 * Opens a TCP connection whose waiting is bounded by a context. Dial validates the address,
 * refuses a context that is already done, opens a socket, starts the connect and, if the connect
 * is still pending, lets Settle wait for writability and read the outcome. A Socket owns the
 * handle from the moment it is opened, so each failing return after that runs the destructor,
 * which calls Close. Release hands the handle out and leaves kNoSocket behind.
 */
#include "adapter/tcp/socket.h"

#include <string>
#include <utility>

#include "adapter/dial/endpoint.h"
#include "adapter/dial/wait.h"
#include "adapter/tcp/classify.h"
#include "adapter/tcp/target.h"

namespace lv::tcp::live {
namespace {

// The connect is under way; waits for it to settle while the context lasts.
lv::Result<void> Settle(const Context& ctx, dial::SocketHandle fd, const std::string& where) {
  auto ready = dial::WaitFd(ctx, fd, POLLOUT);
  if (!ready) return Fail(Wrapf("connecting to " + where, ready.error()));
  int so_err = 0;
  socklen_t len = sizeof so_err;
  // Writability ends the wait and SO_ERROR then holds the connect's result; if getsockopt itself
  // fails, its own error is reported instead.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_err), &len) != 0) {
    so_err = dial::LastSocketError();
  }
  if (so_err != 0) return Fail(SystemFailure(so_err, "connecting to " + where));
  return {};
}

}  // namespace

Socket::~Socket() {
  Close();
}

void Socket::Close() {
  dial::CloseSocket(std::exchange(fd_, dial::kNoSocket));
}

dial::SocketHandle Socket::Release() {
  return std::exchange(fd_, dial::kNoSocket);
}

lv::Result<std::unique_ptr<Socket>> Dial(const Context& ctx, std::string_view address, int port) {
  auto ep = dial::EndpointFor(address, port);
  if (!ep) return Fail(ep.error());
  std::string where = *Target(address, port);
  if (auto err = ctx.Err()) return Fail(Wrapf("connecting to " + where, *err));

  dial::SocketHandle fd = dial::OpenSocket(ep->family, SOCK_STREAM, 0);
  if (fd == dial::kNoSocket)
    return Fail(SystemFailure(dial::LastSocketError(), "opening a socket for " + where));
  // Wrapped before connect, so each failing return below closes the handle through the destructor.
  auto sock = std::make_unique<Socket>(fd);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&ep->addr), ep->len) == 0) return sock;
  if (const int err = dial::LastSocketError(); !dial::ConnectPending(err)) {
    return Fail(SystemFailure(err, "connecting to " + where));
  }
  if (auto ok = Settle(ctx, fd, where); !ok) return Fail(ok.error());
  return sock;
}

}  // namespace lv::tcp::live
