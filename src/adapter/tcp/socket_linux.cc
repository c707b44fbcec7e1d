/*
 * Gives the Linux form of the context-bounded TCP dial. Dial checks the address and the context,
 * opens a non-blocking socket and starts connect, then hands a pending connect to settle, which
 * waits for writability and reads SO_ERROR. Socket owns the raw descriptor, with -1 meaning none.
 * Close and Release both leave it at -1, so a later Close does nothing.
 */
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include "adapter/dial/endpoint.h"
#include "adapter/dial/wait.h"
#include "adapter/tcp/classify.h"
#include "adapter/tcp/socket.h"
#include "adapter/tcp/target.h"

namespace lv::tcp::live {
namespace {

using namespace std::chrono_literals;

// The connect is under way; waits for it to settle while the context lasts.
lv::Result<void> settle(const Context& ctx, int fd, const std::string& where) {
  {
    auto ready = dial::WaitFd(ctx, fd, POLLOUT);
    if (!ready) return Fail(Wrapf("connecting to " + where, ready.error()));
    int soErr = 0;
    socklen_t len = sizeof soErr;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0) soErr = errno;
    if (soErr != 0) return Fail(SystemFailure(soErr, "connecting to " + where));
    return {};
  }
}

}  // namespace

Socket::~Socket() {
  Close();
}

void Socket::Close() {
  // The guard turns a repeated Close, or the destructor after Release, into a no-op.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int Socket::Release() {
  return std::exchange(fd_, -1);
}

lv::Result<std::unique_ptr<Socket>> Dial(const Context& ctx, std::string_view address, int port) {
  auto ep = dial::EndpointFor(address, port);
  if (!ep) return Fail(ep.error());
  std::string where = *Target(address, port);
  if (auto err = ctx.Err()) return Fail(Wrapf("connecting to " + where, *err));

  // SOCK_NONBLOCK makes connect return at once with EINPROGRESS instead of blocking; SOCK_CLOEXEC
  // keeps the descriptor out of programs started by exec.
  int fd = ::socket(ep->family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(SystemFailure(errno, "opening a socket for " + where));
  auto sock = std::make_unique<Socket>(fd);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&ep->addr), ep->len) == 0) return sock;
  // An interrupted connect goes on in the background, just like one in progress.
  if (errno != EINPROGRESS && errno != EINTR) return Fail(SystemFailure(errno, "connecting to " + where));
  if (auto ok = settle(ctx, fd, where); !ok) return Fail(ok.error());
  return sock;
}

}  // namespace lv::tcp::live
