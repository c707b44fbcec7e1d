// A UDP server on 127.0.0.1 that answers each query it receives with scripted datagrams.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/dnsmsg/dnsmsg.h"

namespace lv::dns {

class Responder {
 public:
  // The datagrams to send back for one query, in order.
  using Script = std::function<std::vector<dnsmsg::Bytes>(const dnsmsg::Bytes& query)>;

  // Serves at most queries queries, and gives up on waiting for one after two seconds.
  explicit Responder(Script script, int queries = 1) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, script = std::move(script), queries] { serve(script, queries); });
  }
  ~Responder() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  int Received() const { return received_; }

 private:
  void serve(const Script& script, int queries) {
    while (received_ < queries) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) return;
      dnsmsg::Bytes query(4096);
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = ::recvfrom(fd_, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) return;
      query.resize(static_cast<std::size_t>(n));
      // Counted before answering: the caller may read the count as soon as the answer lands.
      ++received_;
      for (const auto& d : script(query)) {
        ::sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
      }
    }
  }

  int fd_ = -1;
  unsigned short port_ = 0;
  std::atomic<int> received_ = 0;
  std::thread thread_;
};

}  // namespace lv::dns
