// Substitute connect function and clock for the layer's tests.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/tcp/tcp.h"

namespace lv::tcp::fake {

// How the substitute answers for one address.
struct Reply {
  const ErrorId* err = nullptr;                // nullptr: a connection opens
  std::chrono::nanoseconds cost{0};            // moved on the substitute clock while connecting
  std::function<void(const Context&)> during;  // run inside the call, for timing or faults
};

struct Conn : tcp::Conn {
  explicit Conn(std::atomic<int>& closed) : closed(closed) {}
  void Close() override { ++closed; }
  std::atomic<int>& closed;
};

// Each attempt runs on a thread of its own, so a clock per thread keeps every duration exact
// whatever the interleaving.
inline std::int64_t& ThreadClockNs() {
  thread_local std::int64_t ns = 0;
  return ns;
}

// A clock that only moves when an attempt says so, and a connect function that answers from a table.
struct World {
  std::map<std::string, Reply> replies;  // an address not listed fails with a plain error
  std::atomic<int> calls{0};
  std::atomic<int> closed{0};

  // A context whose clock is the calling thread's substitute clock.
  static Context Ctx() {
    return Context([] { return Context::Clock::time_point(std::chrono::nanoseconds(ThreadClockNs())); });
  }

  Input InputFor(std::vector<std::string> addresses, int port = 443) {
    Input in;
    in.addresses = [addresses] { return std::optional(addresses); };
    in.port = port;
    in.connect = [this](const Context& ctx, const std::string& address,
                        int) -> lv::Result<std::unique_ptr<tcp::Conn>> {
      ++calls;
      auto it = replies.find(address);
      if (it == replies.end()) return Fail("the socket could not be created");
      const Reply& r = it->second;
      if (r.during) r.during(ctx);
      ThreadClockNs() += r.cost.count();
      if (r.err) return Fail(Error::Of(*r.err));
      return std::make_unique<Conn>(closed);
    };
    return in;
  }
};

}  // namespace lv::tcp::fake
