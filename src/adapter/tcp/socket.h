// A TCP connection opened without blocking and bounded by a context: the dialler the connect port
// and the TLS handshake both stand on.
#pragma once

#include <memory>
#include <string_view>

#include "adapter/dial/sockets.h"
#include "base/context.h"
#include "base/error.h"
#include "core/tcp/tcp.h"

namespace lv::tcp::live {

// An open socket; closed when closed explicitly or dropped.
class Socket : public tcp::Conn {
 public:
  explicit Socket(dial::SocketHandle fd) : fd_(fd) {}
  ~Socket() override;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  void Close() override;
  dial::SocketHandle Fd() const { return fd_; }
  // Hands the socket to the caller, who then closes it.
  dial::SocketHandle Release();

 private:
  dial::SocketHandle fd_;
};

// Connects to an IP literal and port. Fails once the context is done, with the context's error
// (kErrTimeout, kErrCanceled) inside, or with a SystemError carrying the error number.
// Permission is the caller's business: this dials whatever it is given.
lv::Result<std::unique_ptr<Socket>> Dial(const Context& ctx, std::string_view address, int port);

}  // namespace lv::tcp::live
