// The process frame: routing one invocation, turning every failure into one line and one exit code.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "cmd/linkvetter/environment.h"
#include "cmd/linkvetter/fault.h"
#include "cmd/linkvetter/options.h"

namespace lv::cmd {

// Runs Execute; an internal failure (an exception) below it becomes one masked line and code 1.
int Guarded(const Context& ctx, const std::vector<std::string>& args, const Environment& env);
int Execute(const Context& ctx, const std::vector<std::string>& args, const Environment& env);
// Writes the help, version or licence text when one was asked for; the code is then 0.
std::optional<int> AnswerMetaSwitch(const Options& o, const Environment& env);
// Prints "linkvetter: <masked message>" on standard error and returns the fault's code.
int Complain(const Fault& fault, const Environment& env);

}  // namespace lv::cmd
