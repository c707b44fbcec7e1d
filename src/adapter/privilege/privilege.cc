#include "adapter/privilege/privilege.h"

namespace lv::privilege {

std::string Level(const Identity& id) {
  if (id.tokenElevated) {
    auto elevated = id.tokenElevated();
    if (!elevated) return "unknown";
    return *elevated ? "elevated" : "user";
  }
  if (!id.effectiveUser) return "unknown";
  auto uid = id.effectiveUser();
  if (!uid) return "unknown";
  return *uid == 0 ? "elevated" : "user";
}

std::string Level() {
  return Level(LiveIdentity());
}

}  // namespace lv::privilege
