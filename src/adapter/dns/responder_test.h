// A UDP server on 127.0.0.1 that answers each query it receives with scripted datagrams.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "adapter/dial/sockets.h"
#include "adapter/dial/wait.h"
#include "core/dnsmsg/dnsmsg.h"

namespace lv::dns {

class Responder {
 public:
  // The datagrams to send back for one query, in order.
  using Script = std::function<std::vector<dnsmsg::Bytes>(const dnsmsg::Bytes& query)>;

  // Serves at most queries queries, and gives up on waiting for one after two seconds.
  explicit Responder(Script script, int queries = 1) {
    s_ = dial::OpenSocket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s_ == dial::kNoSocket || ::bind(s_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        ::getsockname(s_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, script = std::move(script), queries] { Serve(script, queries); });
  }
  ~Responder() {
    if (thread_.joinable()) thread_.join();
    dial::CloseSocket(s_);
  }

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  int Received() const { return received_; }

 private:
  void Serve(const Script& script, int queries) {
    while (received_ < queries) {
      ScopedContext ctx{Context(), std::chrono::seconds(2)};
      const bool ready = dial::WaitFd(ctx, s_, POLLIN).has_value();
      ctx.Cancel();
      if (!ready) return;
      dnsmsg::Bytes query(4096);
      sockaddr_storage from{};
      socklen_t len = sizeof from;
      const auto n = ::recvfrom(s_, reinterpret_cast<char*>(query.data()), static_cast<int>(query.size()), 0,
                                reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) return;
      query.resize(static_cast<std::size_t>(n));
      // Counted before answering: the caller may read the count as soon as the answer lands.
      ++received_;
      for (const auto& d : script(query)) {
        ::sendto(s_, reinterpret_cast<const char*>(d.data()), static_cast<int>(d.size()), 0,
                 reinterpret_cast<const sockaddr*>(&from), len);
      }
    }
  }

  dial::SocketHandle s_ = dial::kNoSocket;
  unsigned short port_ = 0;
  std::atomic<int> received_ = 0;
  std::thread thread_;
};

}  // namespace lv::dns
