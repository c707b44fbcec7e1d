// The one way this program waits on descriptors and handles: until one is ready, the context is
// cancelled (at once, not at the next poll slice), or the context's deadline (or the caller's own time)
// passes.
#pragma once

#include <optional>
#include <span>

#include "adapter/dial/sockets.h"
#include "base/context.h"
#include "base/error.h"

namespace lv::dial {

// A moment on the steady clock a wait may end at besides the context's deadline; none: only the context.
using Until = std::optional<Context::Clock::time_point>;

// Waits until the socket is ready for events (POLLIN, POLLOUT; an error or hang-up on it counts as
// ready, for the caller to read) and returns what was found (POLLIN, POLLOUT, POLLERR, POLLHUP); or
// fails with the context's error once it is done, or with the system's error when waiting itself fails.
Result<short> WaitFd(const Context& ctx, SocketHandle fd, short events);

#if defined(_WIN32)
// Waits until one of the handles (at most 63) is signalled and returns its index; handles.size() when
// until passes first (after one last look). Fails as WaitFd does.
Result<std::size_t> WaitHandles(const Context& ctx, std::span<const HANDLE> handles,
                                Until until = std::nullopt);
#else
// Waits until one of the descriptors is ready for its events, fills in every entry's revents (an error or
// hang-up counts as ready) and returns how many are ready; 0 when until passes first (after one last look).
// Fails as WaitFd does.
Result<int> WaitFds(const Context& ctx, std::span<pollfd> fds, Until until = std::nullopt);
#endif

}  // namespace lv::dial
