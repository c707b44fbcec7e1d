// A connected TCP pair on 127.0.0.1, made with the platform's sockets, for tests that wait on one.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "adapter/dial/sockets.h"
#include "adapter/dial/wait.h"

namespace lv::dial {

class LoopbackPair {
 public:
  LoopbackPair() {
    SocketHandle listener = OpenSocket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    const bool listening =
        listener != kNoSocket && ::bind(listener, reinterpret_cast<sockaddr*>(&a), len) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == 0 && ::listen(listener, 1) == 0;
    near_ = OpenSocket(AF_INET, SOCK_STREAM, 0);
    if (listening && near_ != kNoSocket) {
      (void)::connect(near_, reinterpret_cast<sockaddr*>(&a), len);
      if (WaitFd(Context(), listener, POLLIN)) far_ = ::accept(listener, nullptr, nullptr);
      if (!WaitFd(Context(), near_, POLLOUT)) ADD_FAILURE() << "the near end never finished connecting";
    }
    CloseSocket(listener);
    if (far_ == kNoSocket) ADD_FAILURE() << "no loopback pair: " << SocketErrorText(LastSocketError());
  }
  ~LoopbackPair() {
    CloseSocket(near_);
    CloseSocket(far_);
  }
  LoopbackPair(const LoopbackPair&) = delete;
  LoopbackPair& operator=(const LoopbackPair&) = delete;

  SocketHandle Near() const { return near_; }
  SocketHandle Far() const { return far_; }
  // Closes the far end, which the near end then reads as the end of the stream.
  void CloseFar() { CloseSocket(std::exchange(far_, kNoSocket)); }

 private:
  SocketHandle near_ = kNoSocket;
  SocketHandle far_ = kNoSocket;
};

}  // namespace lv::dial
