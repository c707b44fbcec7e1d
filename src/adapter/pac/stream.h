// The platform's side of the pipes to and from the sandbox child: one read or write, bounded in time.
#pragma once

#include <cstddef>

#include "adapter/pac/lines.h"

namespace lv::pac {

// Reads up to n bytes once some are there: how many (0 at the end of the stream), or LineTimedOut() when
// none came by the deadline (a deadline already past still takes what is waiting).
lv::Result<std::size_t> ReadSome(int fd, char* buf, std::size_t n, Deadline deadline);

// Writes some of the n bytes: how many, or LineTimedOut() at the deadline.
lv::Result<std::size_t> WriteSome(int fd, const char* data, std::size_t n, Deadline deadline);

// Closes the descriptor and marks it closed.
void CloseStream(int& fd);

}  // namespace lv::pac
