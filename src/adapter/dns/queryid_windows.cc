// rand_s draws from the system's cryptographic generator (RtlGenRandom).
#define _CRT_RAND_S
#include <stdlib.h>

#include <system_error>

#include "adapter/dns/lookup.h"

namespace lv::dns {

std::uint16_t QueryID() {
  unsigned int v = 0;
  // rand_s fails only on a broken system, not a condition a run can report on.
  if (errno_t err = ::rand_s(&v); err != 0) throw std::system_error(err, std::generic_category(), "rand_s");
  return static_cast<std::uint16_t>(v);
}

}  // namespace lv::dns
