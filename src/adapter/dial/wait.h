// The one way this program waits on a socket: until it is ready, the context is cancelled (at once,
// not at the next poll slice), or the context's deadline passes.
#pragma once

#include "adapter/dial/sockets.h"
#include "base/context.h"
#include "base/error.h"

namespace lv::dial {

// Waits until the socket is ready for events (POLLIN, POLLOUT; an error or hang-up on it counts as
// ready, for the caller to read) and returns what was found (POLLIN, POLLOUT, POLLERR, POLLHUP); or
// fails with the context's error once it is done, or with the system's error when waiting itself fails.
Result<short> WaitFd(const Context& ctx, SocketHandle fd, short events);

}  // namespace lv::dial
