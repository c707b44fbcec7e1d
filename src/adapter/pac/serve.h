// The sandbox child's whole life: one request in, lookups asked of the parent, one result out.
#pragma once

#include <string_view>

#include "adapter/pac/sandbox.h"

namespace lv::pac {

inline constexpr ErrorId kErrParentGone{"the run that asked for this evaluation stopped answering"};

// Child exit codes.
inline constexpr int kServedResult = 0;
inline constexpr int kServedRefusal = 64;
inline constexpr int kWatchdogMemory = 70;
inline constexpr int kWatchdogTime = 71;

// Reads the request from in, answers on out, and returns the exit code. The helpers and the answer
// grammar come from base (its limits and ports are replaced by the request's).
int Serve(int in, int out, std::string_view program, const Sandbox& base);

}  // namespace lv::pac
