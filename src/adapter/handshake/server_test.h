// Test support: servers on 127.0.0.1 that the test itself runs on a thread, one connection at a time.
// Free of the test framework, so the benchmarks use them too.
#pragma once

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "adapter/dial/sockets.h"
#include "adapter/dial/wait.h"

namespace lv::handshake::live::fixture {

using CtxPtr = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;
using dial::SocketHandle;

// The next connection, blocking, not inherited by children, with 5-second read and write limits.
inline SocketHandle AcceptLimited(SocketHandle listener) {
#if defined(_WIN32)
  SocketHandle c = ::accept(listener, nullptr, nullptr);
  u_long off = 0;  // Windows hands on the listener's non-blocking mode
  if (c != dial::kNoSocket) ::ioctlsocket(c, FIONBIO, &off);
  const DWORD limit = 5000;
#else
  SocketHandle c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  const timeval limit{5, 0};
#endif
  if (c == dial::kNoSocket) return c;
  ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  return c;
}

class Server {
 public:
  // serve gets each accepted connection (blocking, with 5-second read and write limits) and returns
  // when done with it; the server closes it.
  explicit Server(std::function<void(SocketHandle fd)> serve) : serve_(std::move(serve)) {
    fd_ = dial::OpenSocket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ == dial::kNoSocket || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;  // Port() stays 0
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::jthread([this](std::stop_token stop) { Loop(stop); });
  }
  ~Server() {
    thread_ = {};  // asks the loop to stop and joins it
    dial::CloseSocket(fd_);
  }

  // 0 when no listener could be opened.
  int Port() const { return port_; }
  int Accepted() const { return accepted_; }

 private:
  void Loop(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      ScopedContext slice{Context(), std::chrono::milliseconds(50)};
      const bool pending = dial::WaitFd(slice, fd_, POLLIN).has_value();
      slice.Cancel();
      if (!pending) continue;
      SocketHandle c = AcceptLimited(fd_);
      if (c == dial::kNoSocket) continue;
      ++accepted_;
      serve_(c);
      dial::CloseSocket(c);
    }
  }

  std::function<void(SocketHandle)> serve_;
  SocketHandle fd_ = dial::kNoSocket;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::jthread thread_;
};

// Answers anything with an HTTP error, as a plain web server on the TLS port would.
inline void PlainHTTP(SocketHandle fd) {
  char buf[512];
  if (::recv(fd, buf, sizeof buf, 0) > 0) {
    const std::string reply = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)::send(fd, reply.data(), static_cast<int>(reply.size()), 0);
  }
}

// Reads what comes and never answers, until the client goes.
inline void Silent(SocketHandle fd) {
  char buf[512];
  while (::recv(fd, buf, sizeof buf, 0) > 0) {
  }
}

// Chooses the first of the client's protocols that the server knows, h2 before http/1.1.
inline int SelectAlpn(SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in,
                      unsigned inlen, void*) {
  static const unsigned char kOurs[] = "\x02h2\x08http/1.1";
  unsigned char* chosen = nullptr;
  if (SSL_select_next_proto(&chosen, outlen, kOurs, sizeof kOurs - 1, in, inlen) != OPENSSL_NPN_NEGOTIATED)
    return SSL_TLSEXT_ERR_NOACK;
  *out = chosen;
  return SSL_TLSEXT_ERR_OK;
}

// A server context presenting chainPem (leaf first) with keyPem; null when they cannot be loaded.
// A security level of 0 lets it present keys and signatures the default level refuses.
inline CtxPtr ServerContext(const SSL_METHOD* method, const std::string& chain_pem,
                            const std::string& key_pem, int security_level = -1) {
  CtxPtr ctx(SSL_CTX_new(method), SSL_CTX_free);
  if (ctx && security_level >= 0) SSL_CTX_set_security_level(ctx.get(), security_level);
  if (!ctx || SSL_CTX_use_certificate_chain_file(ctx.get(), chain_pem.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx.get(), key_pem.c_str(), SSL_FILETYPE_PEM) != 1) {
    ERR_clear_error();
    return CtxPtr(nullptr, SSL_CTX_free);
  }
  SSL_CTX_set_alpn_select_cb(ctx.get(), SelectAlpn, nullptr);
  return ctx;
}

// Runs one TLS handshake as the server and closes it cleanly.
inline std::function<void(SocketHandle)> TLSServe(std::shared_ptr<SSL_CTX> ctx) {
  return [ctx](SocketHandle fd) {
    SSL* ssl = SSL_new(ctx.get());
    SSL_set_fd(ssl, static_cast<int>(fd));
    if (SSL_accept(ssl) == 1) {
      char buf[64];
      SSL_read(ssl, buf, sizeof buf);  // until the client's close_notify or end of stream
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ERR_clear_error();
  };
}

}  // namespace lv::handshake::live::fixture
