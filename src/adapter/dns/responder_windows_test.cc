/*
 * Builds the same loopback socket with Winsock: the same handle, port and sender fields, filled
 * through Winsock calls and types.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "adapter/dns/responder_test.h"

namespace lv::dns {
namespace {

SOCKET socketOf(std::uintptr_t handle) {
  return static_cast<SOCKET>(handle);
}

}  // namespace

LoopbackUdp::LoopbackUdp() {
  // WSAStartup runs once per process, on the first construction. If it fails, no socket is opened
  // and the constructor returns with no port bound.
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  const SOCKET s = started ? ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP) : INVALID_SOCKET;
  // INVALID_SOCKET is stored as it is, so the destructor can compare against it and skip the
  // close.
  handle_ = static_cast<std::uintptr_t>(s);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    return;
  }
  port_ = ntohs(a.sin_port);
}

LoopbackUdp::~LoopbackUdp() {
  if (socketOf(handle_) != INVALID_SOCKET) ::closesocket(socketOf(handle_));
}

std::optional<dnsmsg::Bytes> LoopbackUdp::Receive(int ms) {
  WSAPOLLFD p{socketOf(handle_), POLLRDNORM, 0};
  // A timeout (0) and a poll failure (negative) both count as no datagram.
  if (::WSAPoll(&p, 1, ms) <= 0) return std::nullopt;
  dnsmsg::Bytes datagram(4096);
  // recvfrom is given from_'s full capacity and writes back the sender's actual length, which
  // Reply later passes to sendto.
  int len = static_cast<int>(from_.size());
  const int n =
      ::recvfrom(socketOf(handle_), reinterpret_cast<char*>(datagram.data()),
                 static_cast<int>(datagram.size()), 0, reinterpret_cast<sockaddr*>(from_.data()), &len);
  if (n == SOCKET_ERROR) return std::nullopt;
  fromLen_ = len;
  datagram.resize(static_cast<std::size_t>(n));
  return datagram;
}

void LoopbackUdp::Reply(const dnsmsg::Bytes& datagram) {
  ::sendto(socketOf(handle_), reinterpret_cast<const char*>(datagram.data()),
           static_cast<int>(datagram.size()), 0, reinterpret_cast<const sockaddr*>(from_.data()), fromLen_);
}

}  // namespace lv::dns
