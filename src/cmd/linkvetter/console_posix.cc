/*
 * Returns an empty function, so no console reader exists here.
 */
#include "cmd/linkvetter/console.h"

namespace lv::cmd {

std::function<Result<file::Reader>()> ConsolePort() {
  return nullptr;
}

}  // namespace lv::cmd
