// The platform's sockets as every network adapter shares them: the headers, the handle type, and the
// few calls that are spelled differently on each platform.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <cstddef>
#include <string>

#include "base/error.h"

namespace lv::dial {

#if defined(_WIN32)
using SocketHandle = SOCKET;
inline constexpr SocketHandle kNoSocket = INVALID_SOCKET;
#else
using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;
#endif

// Readies the platform's sockets once per process (Winsock's start-up on Windows; nothing elsewhere).
// Every later call gives the first one's answer.
Result<void> StartSockets();

// A new socket that children do not inherit and whose calls never block (sockets are readied first);
// kNoSocket when none could be made, LastSocketError() then says why.
SocketHandle OpenSocket(int family, int type, int protocol);
// Closes a socket; kNoSocket is left alone.
void CloseSocket(SocketHandle s);

// One send or receive on a socket: the count of bytes moved, or -1 with LastSocketError() saying why.
// A send to a peer that has gone fails rather than raising a signal.
long Send(SocketHandle s, const char* data, std::size_t size);
long Receive(SocketHandle s, char* into, std::size_t size);

// The error number of this thread's last failed socket call: errno, or WSAGetLastError() on Windows.
int LastSocketError();
// Clears it, for calls (a TLS library's reads and writes) that may fail without setting it.
void ClearSocketError();
// Whether that number, from a non-blocking connect, says the connect goes on in the background.
bool ConnectPending(int err);
// Whether that number, from a read or write on a non-blocking socket, only says to wait and try again.
bool WouldBlock(int err);
// The system's words for a socket error number, lower-case first, without a final full stop.
std::string SocketErrorText(int err);

}  // namespace lv::dial
