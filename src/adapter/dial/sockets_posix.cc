/*
 * The POSIX side of the shared socket calls: nothing needs starting, each socket is made
 * non-blocking and close-on-exec within the one socket() call, and errors come straight from
 * errno, so LastSocketError must be read before another call can overwrite it.
 */
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "adapter/dial/sockets.h"

namespace lv::dial {

Result<void> StartSockets() {
  return {};
}

SocketHandle OpenSocket(int family, int type, int protocol) {
  return ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
}

void CloseSocket(SocketHandle s) {
  if (s != kNoSocket) ::close(s);
}

long Send(SocketHandle s, const char* data, std::size_t size) {
  return ::send(s, data, size, MSG_NOSIGNAL);
}

long Receive(SocketHandle s, char* into, std::size_t size) {
  return ::recv(s, into, size, 0);
}

int LastSocketError() {
  return errno;
}

// An interrupted connect goes on in the background, just like one in progress.
void ClearSocketError() {
  errno = 0;
}

bool ConnectPending(int err) {
  return err == EINPROGRESS || err == EINTR;
}

bool WouldBlock(int err) {
  // EINTR is treated like a full buffer, so the caller just waits and tries again.
  return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

std::string SocketErrorText(int err) {
  return std::system_category().message(err);
}

}  // namespace lv::dial
