#include "adapter/privilege/privilege.h"

#include <unistd.h>

namespace lv::privilege {

std::string Level(const Identity& id) {
  if (!id.effectiveUser) return "unknown";
  auto uid = id.effectiveUser();
  if (!uid) return "unknown";
  return *uid == 0 ? "elevated" : "user";
}

Identity LiveIdentity() {
  return Identity{[]() -> Result<std::uint32_t> { return static_cast<std::uint32_t>(::geteuid()); }};
}

std::string Level() {
  return Level(LiveIdentity());
}

}  // namespace lv::privilege
