/*
 * Binds two routes to live code: the PAC sandbox child served over standard input and output, and
 * parse dependencies whose PAC target check ignores the environment.
 */
#include "cmd/linkvetter/routes.h"

#include <cstdio>

#include <fmt/format.h>

#include <unistd.h>

#include "adapter/pac/serve.h"
#include "adapter/pac/target.h"
#include "cmd/linkvetter/frame.h"

namespace lv::cmd {

int ServePACSandbox() {
  return pac::Serve(STDIN_FILENO, STDOUT_FILENO, kVersion, pac::LiveSandbox());
}

ParseDeps ParseDepsOf(const Environment&) {
  ParseDeps deps;
  deps.pac_target = [](std::string_view address) { return pac::Target(address); };
  return deps;
}

}  // namespace lv::cmd
