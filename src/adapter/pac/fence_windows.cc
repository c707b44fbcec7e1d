#include <windows.h>

#include <time.h>

#include <cstdlib>
#include <new>

#include "adapter/pac/fence.h"
#include "adapter/pac/serve.h"

namespace lv::pac {

// The ceilings of the POSIX fence: the processor time of the budget and three seconds more, and four
// times the memory ceiling over what the program itself needs before the script runs.
JobFences FencesFor(std::int64_t budget_ns, std::uint64_t ceiling) {
  const std::int64_t seconds = budget_ns / 1000000000 + 3;
  const std::uint64_t four = ceiling > UINT64_MAX / 4 ? UINT64_MAX : ceiling * 4;
  const std::uint64_t memory = four > UINT64_MAX - (256u << 20) ? UINT64_MAX : four + (256u << 20);
  return JobFences{.memory = memory, .user_time_100ns = seconds * 10000000};
}

bool EnterFencedJob(const JobFences& fences) {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return false;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  auto& basic = limits.BasicLimitInformation;
  basic.LimitFlags =
      JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_PROCESS_TIME | JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
  basic.PerProcessUserTimeLimit.QuadPart = fences.user_time_100ns;
  basic.ActiveProcessLimit = 1;
  limits.ProcessMemoryLimit = static_cast<SIZE_T>(fences.memory);
  // A job inside the parent's (nested jobs came with Windows 8); the process keeps it alive, so the
  // handle is not needed past this.
  const bool entered =
      ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
      ::AssignProcessToJobObject(job, ::GetCurrentProcess());
  ::CloseHandle(job);
  return entered;
}

void SetFences(std::int64_t budget_ns, std::uint64_t ceiling) {
  // Only a backstop: a system that refuses the job leaves the watchdog and the parent's deadline, which
  // decide first in any case.
  if (!EnterFencedJob(FencesFor(budget_ns, ceiling))) return;
  // An allocation the job refuses ends the child as its watchdog would for memory, not as a crash.
  std::set_new_handler([] { std::_Exit(kWatchdogMemory); });
}

std::chrono::seconds LocalOffset(std::time_t t) {
  std::tm local{};
  if (::localtime_s(&local, &t) != 0) return std::chrono::seconds(0);
  // The local fields read back as if they were UTC, minus the moment itself.
  const std::time_t as_utc = ::_mkgmtime(&local);
  if (as_utc == static_cast<std::time_t>(-1)) return std::chrono::seconds(0);
  return std::chrono::seconds(as_utc - t);
}

}  // namespace lv::pac
