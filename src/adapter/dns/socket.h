// A connected UDP socket for one DNS exchange.
#pragma once

#include <memory>
#include <string>

#include "adapter/dial/dial.h"
#include "base/context.h"
#include "base/error.h"

namespace lv::dns {

inline constexpr ErrorId kErrNoDeadline{
    "a query was to be sent with no deadline, and a socket that can block forever would outlive every budget this run has"};

// Dials UDP to address ("ip:port" or "[ipv6]:port"). ctx must carry a deadline: it becomes the
// socket's, and no read or write waits past it or past the deadline of the context it is given.
Result<std::unique_ptr<dial::Conn>> Socket(const Context& ctx, const std::string& address);

}  // namespace lv::dns
