#include "cmd/linkvetter/routes.h"

#include <cstdio>

#include <fmt/format.h>

#include <unistd.h>

#include "adapter/pac/serve.h"
#include "adapter/pac/target.h"
#include "cmd/linkvetter/frame.h"

namespace lv::cmd {

// The routes below answer honestly that this build does not carry them yet.

int RunTool(const Context&, const std::vector<std::string>&, const Environment& env) {
  return Complain({exitcode::RUNTIME, fmt::format("the offline tools are not part of this build of {}, so there is "
                                                  "no tool to run",
                                                  kProgram)},
                  env);
}

int ServePACSandbox() { return pac::Serve(STDIN_FILENO, STDOUT_FILENO, kVersion, pac::LiveSandbox()); }

ParseDeps ParseDepsOf(const Environment&) {
  ParseDeps deps;
  deps.pacTarget = [](std::string_view address) { return pac::Target(address); };
  return deps;
}

}  // namespace lv::cmd
