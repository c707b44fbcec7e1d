// What the sandbox child asks of its platform: the operating system's own limits above the child's,
// and the offset of local time from UTC at a moment.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace lv::pac {

// Processor time and address space for the child, set above what its own watchdog enforces so that the
// watchdog decides first; a platform without such limits sets none (the parent's deadline ends the child).
void SetFences(std::int64_t budget_ns, std::uint64_t ceiling);

#if defined(_WIN32)
// The Windows fences: a job of the child's own, nested in the one the parent started it in, that holds
// one process, commits at most memory bytes and ends the process past user_time_100ns of user time.
struct JobFences {
  std::uint64_t memory = 0;
  std::int64_t user_time_100ns = 0;
};
JobFences FencesFor(std::int64_t budget_ns, std::uint64_t ceiling);
// Puts the calling process in a new job with those limits; false when the system refuses any step.
bool EnterFencedJob(const JobFences& fences);
#endif

// Local time minus UTC at t, in this process's time zone; zero when it cannot be told.
std::chrono::seconds LocalOffset(std::time_t t);

}  // namespace lv::pac
