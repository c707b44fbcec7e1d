#include "cmd/linkvetter/routes.h"

#include <cstdio>

#include <fmt/format.h>

#include "adapter/pac/target.h"
#include "cmd/linkvetter/frame.h"

namespace lv::cmd {

// The routes below answer honestly that this build does not carry them yet.

int Rewrite(const Context&, const Options&, const Environment& env) {
  return Complain({exitcode::RUNTIME, fmt::format("reading a saved report back is not part of this build of {}, so "
                                                  "--from cannot be answered",
                                                  kProgram)},
                  env);
}

int ServePACSandbox() {
  std::fputs("linkvetter: this build has no PAC sandbox, so no script can be evaluated\n", stderr);
  return exitcode::RUNTIME.Int();
}

ParseDeps ParseDepsOf(const Environment&) {
  ParseDeps deps;
  deps.pacTarget = [](std::string_view address) { return pac::Target(address); };
  return deps;
}

}  // namespace lv::cmd
