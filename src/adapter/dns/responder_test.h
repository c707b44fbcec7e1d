// A UDP server on 127.0.0.1 that answers each query it receives with scripted datagrams.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/dnsmsg/dnsmsg.h"

namespace lv::dns {

// The platform's side: a UDP socket bound to 127.0.0.1 on a port the system picks.
class LoopbackUdp {
 public:
  LoopbackUdp();
  ~LoopbackUdp();
  LoopbackUdp(const LoopbackUdp&) = delete;
  LoopbackUdp& operator=(const LoopbackUdp&) = delete;

  // 0 when the socket could not be made.
  unsigned short Port() const { return port_; }
  // The next datagram, waiting at most ms for it; none when nothing came or receiving failed.
  std::optional<dnsmsg::Bytes> Receive(int ms);
  // Sends to the sender of the datagram received last.
  void Reply(const dnsmsg::Bytes& datagram);

 private:
  std::uintptr_t handle_;  // the descriptor or SOCKET
  unsigned short port_ = 0;
  std::array<std::byte, 128> from_{};  // the last sender's address
  int fromLen_ = 0;
};

class Responder {
 public:
  // The datagrams to send back for one query, in order.
  using Script = std::function<std::vector<dnsmsg::Bytes>(const dnsmsg::Bytes& query)>;

  // Serves at most queries queries, and gives up on waiting for one after two seconds.
  explicit Responder(Script script, int queries = 1) {
    if (udp_.Port() == 0) return;
    thread_ = std::thread([this, script = std::move(script), queries] { serve(script, queries); });
  }
  ~Responder() {
    if (thread_.joinable()) thread_.join();
  }

  std::string Address() const { return "127.0.0.1:" + std::to_string(udp_.Port()); }
  int Received() const { return received_; }

 private:
  void serve(const Script& script, int queries) {
    while (received_ < queries) {
      auto query = udp_.Receive(2000);
      if (!query) return;
      // Counted before answering: the caller may read the count as soon as the answer lands.
      ++received_;
      for (const auto& d : script(*query)) udp_.Reply(d);
    }
  }

  LoopbackUdp udp_;
  std::atomic<int> received_ = 0;
  std::thread thread_;
};

}  // namespace lv::dns
