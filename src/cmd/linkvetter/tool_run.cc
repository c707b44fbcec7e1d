/*
 * Runs the tool subcommand: it picks a tool by its first argument, parses and checks the rest,
 * reads the inputs, runs the decoder and writes either a terminal page or a JSON document to
 * standard output. Every failure goes through Complain with an exit code, and standard output is
 * written only after the tool has succeeded. The current time is read once, floored to the second,
 * and that same value is given both to the tool and to the rendering.
 */
#include <chrono>
#include <functional>

#include <fmt/format.h>
#include <re2/re2.h>

#include "app/toolpage/toolpage.h"
#include "base/text.h"
#include "cmd/linkvetter/frame.h"
#include "cmd/linkvetter/routes.h"
#include "cmd/linkvetter/tool.h"
#include "tool/cert/cert.h"
#include "tool/csr/csr.h"
#include "tool/jwt/jwt.h"
#include "tool/noproxy/noproxy.h"
#include "tool/toolkit/document.h"

namespace lv::cmd {
namespace {

using Run = std::function<Result<toolkit::Outcome>(const ToolInputs&, prose::Time)>;

// The tools this build carries; a tool without a run here answers that it is not built yet.
Run RunOf(std::string_view id) {
  // Each run reads its inputs by name from ToolInputs. cert and jwt judge against the given time,
  // while csr and noproxy ignore it.
  if (id == "cert") {
    return [](const ToolInputs& in, prose::Time now) { return cert::Decode(in.at("certificates"), now); };
  }
  if (id == "csr") {
    return [](const ToolInputs& in, prose::Time) { return csr::Decode(in.at("csr")); };
  }
  if (id == "jwt") {
    return [](const ToolInputs& in, prose::Time now) { return jwt::Decode(in.at("token"), now); };
  }
  if (id == "noproxy") {
    return [](const ToolInputs& in, prose::Time) { return noproxy::Ask(in.at("list"), in.at("address")); };
  }
  // An empty function tells RunTool that the tool is listed but not built.
  return {};
}

Faulted<std::string> RenderTool(const ToolOptions& o, prose::Time now, toolkit::Outcome outcome,
                                const Environment& env) {
  if (o.format == "json") {
    return toolkit::Marshal(kVersion, prose::RFC3339(now), o.tool->id, toolpage::Shown(std::move(outcome)));
  }
  // When the environment has no capability source, the page gets a default Capability.
  auto capability = env.capability ? env.capability(o.no_color) : terminal::Capability{};
  return toolpage::Page(
      terminal::Terminal::For(capability),
      toolpage::ToolPage{
          .tool = o.tool, .version = kVersion, .evaluated_at = now, .outcome = std::move(outcome)});
}

// Returns the exit code as an int: kOk, or the kIo code from Complain when the sink fails.
int Write(const std::string& text, const Environment& env) {
  if (auto w = env.stdout_sink(text); !w) {
    return Complain(
        {exitcode::kIo, fmt::format("standard output could not be written: {}", w.error().Text())}, env);
  }
  return exitcode::kOk.Int();
}

}  // namespace

int RunTool(const Context&, const std::vector<std::string>& args, const Environment& env) {
  // No argument at all, or a help switch, lists the tools.
  if (args.empty() || args[0] == "--help" || args[0] == "-help" || args[0] == "-h")
    return Write(ToolListText(), env);
  const toolkit::Tool* tool = toolkit::Find(args[0]);
  if (tool == nullptr) {
    // Only a word shaped like a tool name (1 to 24 lowercase letters, digits or hyphens) is quoted
    // back. Anything else, such as Cert, is not repeated, since it may be pasted input.
    static const RE2 kNameLike("^[a-z0-9-]{1,24}$");
    if (RE2::FullMatch(args[0], kNameLike)) {
      return Complain({exitcode::kUsage, fmt::format("{} is not a tool. {} tool lists the tools there are",
                                                     text::Quote(args[0]), kProgram)},
                      env);
    }
    return Complain(
        {exitcode::kUsage,
         fmt::format(
             "the word after tool is not the name of a tool, and it is not repeated here in case it was meant as input. {} tool lists the tools there are",
             kProgram)},
        env);
  }
  auto options = ParseTool(std::vector<std::string>(args.begin() + 1, args.end()), *tool);
  if (!options) return Complain(options.error(), env);
  if (options->help) return Write(ToolHelpText(*tool), env);
  // Options are checked before any input is read, so a bad combination reads nothing.
  if (auto f = CheckTool(*options)) return Complain(*f, env);
  Run run = RunOf(tool->id);
  if (!run) {
    return Complain({exitcode::kRuntime,
                     fmt::format("the {} ({}) is not part of this build of {} yet, so nothing was read",
                                 tool->title, tool->id, kProgram)},
                    env);
  }
  auto inputs = ReadToolInputs(*options, env);
  if (!inputs) return Complain(inputs.error(), env);
  // Flooring drops the sub-second part, and env.now lets a test fix the time.
  auto now = std::chrono::floor<std::chrono::seconds>(env.now ? env.now() : std::chrono::system_clock::now());
  auto outcome = run(*inputs, prose::Time(now.time_since_epoch()));
  if (!outcome) {
    // A refusal is a judgement on the input and exits with kConfig; any other error counts as a
    // tool failure and exits with kRuntime.
    if (auto refusal = toolkit::RefusalOf(outcome.error()))
      return Complain({exitcode::kConfig, refusal->reason}, env);
    return Complain(
        {exitcode::kRuntime, fmt::format("the {} tool failed: {}", tool->id, outcome.error().Text())}, env);
  }
  auto text = RenderTool(*options, prose::Time(now.time_since_epoch()), std::move(*outcome), env);
  if (!text) return Complain(text.error(), env);
  return Write(*text, env);
}

}  // namespace lv::cmd
