// The platform's side of the pipes to and from the sandbox child: one read or write, bounded in time and
// ended at once when the context is.
#pragma once

#include <cstddef>

#include "adapter/pac/lines.h"
#include "base/context.h"

namespace lv::pac {

// Reads up to n bytes once some are there: how many (0 at the end of the stream); LineTimedOut() when
// none came by the deadline (a deadline already past still takes what is waiting); the context's error
// once it is done.
lv::Result<std::size_t> ReadSome(const Context& ctx, int fd, char* buf, std::size_t n, Deadline deadline);

// Writes some of the n bytes: how many; LineTimedOut() at the deadline; the context's error once it is
// done.
lv::Result<std::size_t> WriteSome(const Context& ctx, int fd, const char* data, std::size_t n,
                                  Deadline deadline);

// Closes the descriptor and marks it closed.
void CloseStream(int& fd);

}  // namespace lv::pac
