#include "cmd/linkvetter/frame.h"

#include <exception>

#include <fmt/format.h>

#include "cmd/linkvetter/help.h"
#include "cmd/linkvetter/mask.h"
#include "cmd/linkvetter/parse.h"
#include "cmd/linkvetter/routes.h"

namespace lv::cmd {

int Complain(const Fault& fault, const Environment& env) {
  ToStderr(env, fmt::format("{}: {}\n", kProgram, MaskCredentials(fault.message)));
  return fault.code.Int();
}

std::optional<int> AnswerMetaSwitch(const Options& o, const Environment& env) {
  std::string text;
  if (o.show_help) {
    text = HelpText();
  } else if (o.show_version) {
    text = VersionText();
  } else if (o.show_license) {
    text = LicenseText();
  } else {
    return std::nullopt;
  }
  if (auto w = env.stdout_sink(text); !w) {
    return Complain({exitcode::kIo,
                     fmt::format("the text could not be written to standard output: {}", w.error().Text())},
                    env);
  }
  return exitcode::kOk.Int();
}

int Execute(const Context& ctx, const std::vector<std::string>& args, const Environment& env) {
  if (!args.empty() && args.front() == "tool") {
    return RunTool(ctx, std::vector<std::string>(args.begin() + 1, args.end()), env);
  }
  auto options = Parse(args, ParseDepsOf(env));
  if (!options) return Complain(options.error(), env);
  if (auto code = AnswerMetaSwitch(*options, env)) return *code;
  if (options->given.contains("from")) return Rewrite(ctx, *options, env);
  return Diagnose(ctx, *options, env);
}

int Guarded(const Context& ctx, const std::vector<std::string>& args, const Environment& env) {
  std::string what;
  try {
    return Execute(ctx, args, env);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "an exception of unknown type";
  }
  ToStderr(env, fmt::format("{}: internal failure, no report was produced: {}\n", kProgram,
                            MaskCredentials(what)));
  return exitcode::kRuntime.Int();
}

}  // namespace lv::cmd
