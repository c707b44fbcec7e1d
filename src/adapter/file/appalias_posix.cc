/*
 * Refuses every path as an app execution alias, naming the path in the reason.
 */
#include <fmt/format.h>

#include "adapter/file/appalias.h"

namespace lv::file {

Result<std::string> ReadAppAlias(const std::string& path) {
  return Fail(
      NotAnAppAlias(fmt::format("{} cannot be one, because this system has no app execution aliases", path)));
}

}  // namespace lv::file
