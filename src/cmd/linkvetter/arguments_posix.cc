/*
 * Returns the arguments after the program's name and environment values as the given bytes, with
 * no check of their encoding.
 */
#include <cstdlib>

#include "cmd/linkvetter/arguments.h"

namespace lv::cmd {

std::expected<std::vector<std::string>, Fault> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<std::string> Variable(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace lv::cmd
