// Sends one query over UDP to one resolver and returns the reply that belongs to it.
#pragma once

#include <string_view>

#include "adapter/dial/dial.h"
#include "core/resolve/resolve.h"

namespace lv::dns {

// How a time-out reads when it is a resolver's: the words wrapped around every one.
inline constexpr std::string_view kNothingCameBack = "nothing came back before the deadline";

// dialer is the guarded dialer around Socket. Replies carrying another query's identifier are
// skipped and counted; refusals and time-outs come back as kErrRefusedByRule and kErrTimeout, in words
// that name the resolver's part.
resolve::Exchange Exchange(dial::Dialer dialer);

}  // namespace lv::dns
