// The live connect function of layer L3: the run's permission first, then a bounded dial.
#pragma once

#include "adapter/dial/dial.h"
#include "core/tcp/tcp.h"

namespace lv::tcp::live {

// Refuses with ErrRefusedByRule, without touching the network, when mayReach is absent, the address
// and port cannot be formed, or mayReach rejects them. Other failures come back classified. The
// connection handed back is a Socket.
tcp::Connect Connect(dial::Permission may_reach);

}  // namespace lv::tcp::live
