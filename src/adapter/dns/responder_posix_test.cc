/*
 * Opens the test's UDP socket on a free loopback port with POSIX calls and exchanges datagrams on
 * it. Receive records each sender so that Reply answers the last one, which means Reply needs a
 * Receive before it.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "adapter/dns/responder_test.h"

namespace lv::dns {
namespace {

// handle_ holds the descriptor widened through intptr_t, so a failed open's -1 comes back here as
// -1 and not as a large positive number.
int fdOf(std::uintptr_t handle) {
  return static_cast<int>(static_cast<std::intptr_t>(handle));
}

}  // namespace

LoopbackUdp::LoopbackUdp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  handle_ = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(fd));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is left at zero, so bind picks a free port and getsockname reads back which one it
  // chose.
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    return;
  }
  port_ = ntohs(a.sin_port);
}

LoopbackUdp::~LoopbackUdp() {
  if (fdOf(handle_) >= 0) ::close(fdOf(handle_));
}

std::optional<dnsmsg::Bytes> LoopbackUdp::Receive(int ms) {
  pollfd p{fdOf(handle_), POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return std::nullopt;
  dnsmsg::Bytes datagram(4096);
  socklen_t len = sizeof from_;
  const ssize_t n = ::recvfrom(fdOf(handle_), datagram.data(), datagram.size(), 0,
                               reinterpret_cast<sockaddr*>(from_.data()), &len);
  if (n < 0) return std::nullopt;
  fromLen_ = static_cast<int>(len);
  datagram.resize(static_cast<std::size_t>(n));
  return datagram;
}

void LoopbackUdp::Reply(const dnsmsg::Bytes& datagram) {
  ::sendto(fdOf(handle_), datagram.data(), datagram.size(), 0,
           reinterpret_cast<const sockaddr*>(from_.data()), static_cast<socklen_t>(fromLen_));
}

}  // namespace lv::dns
