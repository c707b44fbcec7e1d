#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include "adapter/dns/lookup.h"

namespace lv::dns {

std::uint16_t QueryID() {
  unsigned char b[2];
  for (;;) {
    ssize_t n = ::getrandom(b, sizeof b, 0);
    if (n == static_cast<ssize_t>(sizeof b)) return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
    // A short read of two bytes cannot happen once the pool is ready; anything else is a broken
    // kernel, not a condition a run can report on.
    if (n < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "getrandom");
  }
}

}  // namespace lv::dns
