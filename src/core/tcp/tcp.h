// Layer L3: does a plain TCP connection to the target port open on each resolved address, and how
// does it fail when it does not. The connections are closed the moment they open; the addresses that
// accepted one are handed to the TLS layer.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/failures.h"
#include "core/report/answer.h"
#include "core/report/finding.h"
#include "core/report/model.h"
#include "core/status/status.h"

namespace lv::tcp {

// How a connect function says why no connection opened (itself or wrapped), with kErrRefusedByRule and
// kErrTimeout, which other layers meet too.
inline constexpr ErrorId kErrRefused{"the connection was refused"};
inline constexpr ErrorId kErrReset{"the connection was reset"};
inline constexpr ErrorId kErrUnreachable{"there is no route to this address"};

// An open connection; this layer only ever closes it.
class Conn {
 public:
  virtual ~Conn() = default;
  virtual void Close() = 0;
};

// Opens one connection to an address literal and port, bounded by the context.
using Connect =
    std::function<Result<std::unique_ptr<Conn>>(const Context& ctx, const std::string& address, int port)>;

struct Input {
  // The addresses to try: nullopt when nothing was established, empty when the name resolved to none.
  std::function<std::optional<std::vector<std::string>>()> addresses;
  int port = 0;
  tcp::Connect connect;
  std::chrono::nanoseconds per_address{0};  // zero or less: no limit of its own per attempt
};

// The layer's answer, and the addresses that accepted a connection, for the TLS layer.
struct Result : report::Answer {
  std::vector<std::string> connected;  // in input order
};

// One finding per address, in input order, whatever the timing of the attempts.
Result Ask(const Context& ctx, const Input& in);

}  // namespace lv::tcp
