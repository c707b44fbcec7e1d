#include <algorithm>
#include <climits>

#include <fmt/format.h>

#include "adapter/dial/sockets.h"
#include "adapter/file/wide.h"

namespace lv::dial {

Result<void> StartSockets() {
  // Winsock counts its start-ups; this one is never matched by a clean-up, because sockets live until
  // the process ends.
  static const int kStarted = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (kStarted != 0)
    return Fail(fmt::format("the system's sockets could not be started: {}", SocketErrorText(kStarted)));
  return {};
}

SocketHandle OpenSocket(int family, int type, int protocol) {
  if (auto ok = StartSockets(); !ok) {
    ::WSASetLastError(WSANOTINITIALISED);
    return kNoSocket;
  }
  SOCKET s =
      ::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return kNoSocket;
  u_long on = 1;
  if (::ioctlsocket(s, FIONBIO, &on) != 0) {
    const int err = ::WSAGetLastError();
    ::closesocket(s);
    ::WSASetLastError(err);
    return kNoSocket;
  }
  return s;
}

void CloseSocket(SocketHandle s) {
  if (s != kNoSocket) ::closesocket(s);
}

namespace {

// Winsock counts in int; a larger buffer is moved in part, as any send or receive may be.
int Clamped(std::size_t size) {
  return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

}  // namespace

long Send(SocketHandle s, const char* data, std::size_t size) {
  return ::send(s, data, Clamped(size), 0);
}

long Receive(SocketHandle s, char* into, std::size_t size) {
  return ::recv(s, into, Clamped(size), 0);
}

int LastSocketError() {
  return ::WSAGetLastError();
}

void ClearSocketError() {
  ::WSASetLastError(0);
}

bool ConnectPending(int err) {
  return err == WSAEWOULDBLOCK || err == WSAEINPROGRESS || err == WSAEINTR;
}

bool WouldBlock(int err) {
  return err == WSAEWOULDBLOCK || err == WSAEINTR;
}

std::string SocketErrorText(int err) {
  return file::SystemWords(static_cast<std::uint32_t>(err));
}

}  // namespace lv::dial
