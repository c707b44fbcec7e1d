/*
 * Builds the POSIX identity from geteuid alone, leaving the token query empty.
 */
#include <unistd.h>

#include "adapter/privilege/privilege.h"

namespace lv::privilege {

Identity LiveIdentity() {
  return Identity{
      .effective_user = []() -> Result<std::uint32_t> { return static_cast<std::uint32_t>(::geteuid()); }};
}

}  // namespace lv::privilege
