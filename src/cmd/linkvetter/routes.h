// The destinations of one invocation after the frame has routed it.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "cmd/linkvetter/environment.h"
#include "cmd/linkvetter/options.h"
#include "cmd/linkvetter/parse.h"

namespace lv::cmd {

int RunTool(const Context& ctx, const std::vector<std::string>& args, const Environment& env);
int Rewrite(const Context& ctx, const Options& o, const Environment& env);
int Diagnose(const Context& ctx, const Options& o, const Environment& env);
// Serves one PAC sandbox child on the process's standard streams.
int ServePACSandbox();
// What the switch checks need from this build.
ParseDeps ParseDepsOf(const Environment& env);

}  // namespace lv::cmd
