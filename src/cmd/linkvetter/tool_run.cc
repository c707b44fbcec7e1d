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
#include "tool/spec/document.h"

namespace lv::cmd {
namespace {

using Run = std::function<Result<spec::Outcome>(const ToolInputs&, prose::Time)>;

// The tools this build carries; a tool without a run here answers that it is not built yet.
Run runOf(std::string_view id) {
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
  return {};
}

Faulted<std::string> renderTool(const ToolOptions& o, prose::Time now, spec::Outcome outcome, const Environment& env) {
  if (o.format == "json") {
    return spec::Marshal(kVersion, prose::RFC3339(now), o.tool->ID, toolpage::Shown(std::move(outcome)));
  }
  auto capability = env.capability ? env.capability(o.noColor) : terminal::Capability{};
  return toolpage::Page(terminal::Terminal::For(capability), toolpage::ToolPage{.Tool = o.tool,
                                                                                .Version = kVersion,
                                                                                .EvaluatedAt = now,
                                                                                .Outcome = std::move(outcome)});
}

int write(const std::string& text, const Environment& env) {
  if (auto w = env.stdout_(text); !w) {
    return Complain({exitcode::IO, fmt::format("standard output could not be written: {}", w.error().Text())}, env);
  }
  return exitcode::OK.Int();
}

}  // namespace

int RunTool(const Context&, const std::vector<std::string>& args, const Environment& env) {
  if (args.empty() || args[0] == "--help" || args[0] == "-help" || args[0] == "-h") return write(ToolListText(), env);
  const spec::Tool* tool = spec::Find(args[0]);
  if (tool == nullptr) {
    static const RE2 kNameLike("^[a-z0-9-]{1,24}$");
    if (RE2::FullMatch(args[0], kNameLike)) {
      return Complain({exitcode::USAGE, fmt::format("{} is not a tool. {} tool lists the tools there are",
                                                    text::Quote(args[0]), kProgram)},
                      env);
    }
    return Complain({exitcode::USAGE, fmt::format("the word after tool is not the name of a tool, and it is not "
                                                  "repeated here in case it was meant as input. {} tool lists the tools "
                                                  "there are",
                                                  kProgram)},
                    env);
  }
  auto options = ParseTool(std::vector<std::string>(args.begin() + 1, args.end()), *tool);
  if (!options) return Complain(options.error(), env);
  if (options->help) return write(ToolHelpText(*tool), env);
  if (auto f = CheckTool(*options)) return Complain(*f, env);
  Run run = runOf(tool->ID);
  if (!run) {
    return Complain({exitcode::RUNTIME, fmt::format("the {} ({}) is not part of this build of {} yet, so nothing was read",
                                                    tool->Title, tool->ID, kProgram)},
                    env);
  }
  auto inputs = ReadToolInputs(*options, env);
  if (!inputs) return Complain(inputs.error(), env);
  auto now = std::chrono::floor<std::chrono::seconds>(env.now ? env.now() : std::chrono::system_clock::now());
  auto outcome = run(*inputs, prose::Time(now.time_since_epoch()));
  if (!outcome) {
    if (auto refusal = spec::RefusalOf(outcome.error())) return Complain({exitcode::CONFIG, refusal->Reason}, env);
    return Complain({exitcode::RUNTIME, fmt::format("the {} tool failed: {}", tool->ID, outcome.error().Text())}, env);
  }
  auto text = renderTool(*options, prose::Time(now.time_since_epoch()), std::move(*outcome), env);
  if (!text) return Complain(text.error(), env);
  return write(*text, env);
}

}  // namespace lv::cmd
