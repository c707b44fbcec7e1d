// Test support: servers on 127.0.0.1 that the test itself runs on a thread, one connection at a time.
// Free of the test framework, so the benchmarks use them too.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace lv::handshake::live::fixture {

using CtxPtr = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;

class Server {
 public:
  // serve gets each accepted connection (blocking, with 5-second read and write limits) and returns
  // when done with it; the server closes it.
  explicit Server(std::function<void(int fd)> serve) : serve_(std::move(serve)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;  // Port() stays 0
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::jthread([this](std::stop_token stop) { loop(stop); });
  }
  ~Server() {
    thread_ = {};  // asks the loop to stop and joins it
    ::close(fd_);
  }

  // 0 when no listener could be opened.
  int Port() const { return port_; }
  int Accepted() const { return accepted_; }

 private:
  void loop(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      ++accepted_;
      timeval limit{5, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      serve_(c);
      ::close(c);
    }
  }

  std::function<void(int)> serve_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::jthread thread_;
};

// Chooses the first of the client's protocols that the server knows, h2 before http/1.1.
inline int selectALPN(SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in,
                      unsigned inlen, void*) {
  static const unsigned char ours[] = "\x02h2\x08http/1.1";
  unsigned char* chosen = nullptr;
  if (SSL_select_next_proto(&chosen, outlen, ours, sizeof ours - 1, in, inlen) != OPENSSL_NPN_NEGOTIATED)
    return SSL_TLSEXT_ERR_NOACK;
  *out = chosen;
  return SSL_TLSEXT_ERR_OK;
}

// A server context presenting chainPem (leaf first) with keyPem; null when they cannot be loaded.
// A security level of 0 lets it present keys and signatures the default level refuses.
inline CtxPtr ServerContext(const SSL_METHOD* method, const std::string& chainPem, const std::string& keyPem,
                            int securityLevel = -1) {
  CtxPtr ctx(SSL_CTX_new(method), SSL_CTX_free);
  if (ctx && securityLevel >= 0) SSL_CTX_set_security_level(ctx.get(), securityLevel);
  if (!ctx || SSL_CTX_use_certificate_chain_file(ctx.get(), chainPem.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx.get(), keyPem.c_str(), SSL_FILETYPE_PEM) != 1) {
    ERR_clear_error();
    return CtxPtr(nullptr, SSL_CTX_free);
  }
  SSL_CTX_set_alpn_select_cb(ctx.get(), selectALPN, nullptr);
  return ctx;
}

// Runs one TLS handshake as the server and closes it cleanly.
inline std::function<void(int)> TLSServe(std::shared_ptr<SSL_CTX> ctx) {
  return [ctx](int fd) {
    SSL* ssl = SSL_new(ctx.get());
    SSL_set_fd(ssl, fd);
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
