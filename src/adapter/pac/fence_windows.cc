#include <time.h>

#include "adapter/pac/fence.h"

namespace lv::pac {

// The child's watchdog and the parent's deadline, which ends the child's whole job, are its limits here.
void SetFences(std::int64_t, std::uint64_t) {}

std::chrono::seconds LocalOffset(std::time_t t) {
  std::tm local{};
  if (::localtime_s(&local, &t) != 0) return std::chrono::seconds(0);
  // The local fields read back as if they were UTC, minus the moment itself.
  const std::time_t as_utc = ::_mkgmtime(&local);
  if (as_utc == static_cast<std::time_t>(-1)) return std::chrono::seconds(0);
  return std::chrono::seconds(as_utc - t);
}

}  // namespace lv::pac
