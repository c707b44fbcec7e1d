#include <sys/resource.h>

#include <cstdint>

#include "adapter/pac/fence.h"

namespace lv::pac {

void SetFences(std::int64_t budget_ns, std::uint64_t ceiling) {
  rlimit cpu{};
  const auto seconds = budget_ns / 1000000000 + 3;
  cpu.rlim_cur = cpu.rlim_max = static_cast<rlim_t>(seconds);
  // Each limit is only a backstop: one the system refuses leaves the watchdog and the parent's deadline,
  // which decide first in any case.
  (void)setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__)
  // The address sanitizer reserves far more address space than any limit of ours allows.
  rlimit as{};
  // Four times the ceiling, over what the program itself needs before the script runs.
  const std::uint64_t four = ceiling > UINT64_MAX / 4 ? UINT64_MAX : ceiling * 4;
  as.rlim_cur = as.rlim_max = static_cast<rlim_t>(four + (256u << 20));
  (void)setrlimit(RLIMIT_AS, &as);
#else
  (void)ceiling;
#endif
}

std::chrono::seconds LocalOffset(std::time_t t) {
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return std::chrono::seconds(0);
  return std::chrono::seconds(local.tm_gmtoff);
}

}  // namespace lv::pac
