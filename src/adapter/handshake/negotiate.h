// A TLS client handshake over an open, non-blocking socket, bounded by a context.
#pragma once

#include <string>

#include "adapter/dial/sockets.h"
#include "base/context.h"
#include "base/error.h"
#include "core/handshake/handshake.h"

namespace lv::handshake::live {

// Verification off (and the library's security level with it), TLS 1.2 at least, SNI for a name that
// is not an address (without a trailing dot), ALPN h2 then http/1.1, an empty certificate when the
// server asks for one. The socket stays the caller's.
lv::Result<Presented> Negotiate(const Context& ctx, dial::SocketHandle fd, const std::string& server_name);

}  // namespace lv::handshake::live
