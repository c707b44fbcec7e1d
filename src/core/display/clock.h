// Times and durations as every page writes them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace lv::display {

// t in UTC, RFC 3339 with whole seconds: 2025-01-31T09:05:00Z.
std::string Timestamp(std::chrono::sys_seconds t);
std::string Timestamp(std::chrono::system_clock::time_point t);

// d in whole milliseconds, a half rounded away from zero.
std::int64_t RoundedMillis(std::chrono::nanoseconds d);

// d rounded to the millisecond in the compact form: 0s, 850ms, 1.234s, 2m3.5s, 1h0m0s.
std::string CompactDuration(std::chrono::nanoseconds d);

}  // namespace lv::display
