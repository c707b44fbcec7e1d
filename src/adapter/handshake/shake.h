// The live handshake port of layer L4: its own TCP connection to one address, a TLS client handshake
// with verification off, and what the server presented.
#pragma once

#include "adapter/dial/dial.h"
#include "core/handshake/handshake.h"

namespace lv::handshake::live {

// Refuses with ErrRefusedByRule, sending nothing, when mayReach is absent, the address and port cannot
// be formed, or mayReach rejects them. Then fails with NotOpened, ErrTimeout, ErrRejected or EndedHere,
// never with a half-filled record.
// Writing to a peer that has gone raises SIGPIPE, which the program ignores from its start.
handshake::Shake Shake(dial::Permission may_reach);

}  // namespace lv::handshake::live
