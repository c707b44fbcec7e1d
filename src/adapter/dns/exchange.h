// Sends one query over UDP to one resolver and returns the reply that belongs to it.
#pragma once

#include "adapter/dial/dial.h"
#include "core/resolve/resolve.h"

namespace lv::dns {

// dialer is the guarded dialer around Socket. Replies carrying another query's identifier are
// skipped and counted; refusals and deadlines come back wrapping resolve::ErrRefused and
// resolve::ErrTimeout.
resolve::Exchange Exchange(dial::Dialer dialer);

// The error as the layer reads it: a refusal by the allowed-targets rule, a deadline, or as it was.
Error Translate(const Error& err);

}  // namespace lv::dns
