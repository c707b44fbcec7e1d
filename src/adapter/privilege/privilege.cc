/*
 * Maps an Identity to "elevated", "user" or "unknown". The token flag is asked when a way to ask
 * exists. Otherwise the effective user is asked, and id 0 counts as elevated. An unanswered query,
 * or an Identity with neither way to ask, gives "unknown".
 */
#include "adapter/privilege/privilege.h"

namespace lv::privilege {

std::string Level(const Identity& id) {
  if (id.token_elevated) {
    auto elevated = id.token_elevated();
    if (!elevated) return "unknown";
    return *elevated ? "elevated" : "user";
  }
  if (!id.effective_user) return "unknown";
  auto uid = id.effective_user();
  if (!uid) return "unknown";
  return *uid == 0 ? "elevated" : "user";
}

std::string Level() {
  return Level(LiveIdentity());
}

}  // namespace lv::privilege
