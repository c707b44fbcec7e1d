// Bounded parallel attempts over a list of items, shared by the layers that try many addresses or
// probes at once. Each attempt writes only its own result slot, so no lock is needed.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "base/error.h"

namespace lv::fanout {

// How many attempts run at the same time.
inline constexpr int kAtOnce = 8;

// Calls attempt(i) for every i in 0..count-1, in waves of AtOnce: a wave is waited for before the
// next starts, so a slow attempt holds back the next wave. An exception escaping an attempt is caught
// and stops nothing else; the first such fault, by index, is the error.
Result<void> Over(int count, const std::function<void(int index)>& attempt);

// The time one attempt may take: nullopt for no limit at all, zero for no time left. left is what
// remains before the layer's deadline (nullopt without one); perAttempt of zero or less sets no limit
// of its own.
std::optional<std::chrono::nanoseconds> LimitFor(std::optional<std::chrono::nanoseconds> left,
                                                 std::chrono::nanoseconds per_attempt);

}  // namespace lv::fanout
