#include <fmt/format.h>

#include "base/flags.h"
#include "cmd/linkvetter/tool.h"

namespace lv::cmd {

Faulted<ToolOptions> ParseTool(const std::vector<std::string>& args, const spec::Tool& tool) {
  ToolOptions o{.tool = &tool};
  FlagSet flags;
  std::vector<std::string> files(tool.Inputs.size());
  for (std::size_t i = 0; i < tool.Inputs.size(); ++i) flags.String(tool.FileSwitch(i), &files[i], "");
  std::string request;
  bool h = false;
  flags.Bool("json", &o.json, false);
  flags.String("request", &request, "");
  flags.String("format", &o.format, "terminal");
  flags.Bool("no-color", &o.noColor, false);
  flags.Bool("help", &o.help, false);
  flags.Bool("h", &h, false);
  auto rest = flags.Parse(args);
  if (!rest) {
    return std::unexpected(Fault{exitcode::USAGE, fmt::format("{}. {} tool {} --help lists its switches",
                                                              rest.error().Text(), kProgram, tool.ID)});
  }
  o.help = o.help || h;
  if (o.help) return o;
  if (!rest->empty()) {
    return std::unexpected(Fault{exitcode::USAGE,
                                 fmt::format("{} tool {} takes no argument - give its input on standard input or with "
                                             "--file. An argument stays in your shell's history and in the list of "
                                             "running programs",
                                             kProgram, tool.ID)});
  }
  for (const auto& name : flags.Seen()) {
    if (name == "request") o.request = request;
    if (name == "format") o.formatGiven = true;
    for (std::size_t i = 0; i < tool.Inputs.size(); ++i) {
      if (name == tool.FileSwitch(i)) o.files[tool.Inputs[i].Name] = files[i];
    }
  }
  return o;
}

std::optional<Fault> CheckTool(ToolOptions& o) {
  if (o.format == "md" || o.format == "html") {
    return Fault{exitcode::CONFIG, fmt::format("a tool writes its page for a terminal or its document with --json, and {} "
                                               "is a format of the diagnosis's report",
                                               o.format)};
  }
  if (o.format != "terminal" && o.format != "json") {
    return Fault{exitcode::USAGE, "--format takes terminal or json for a tool"};
  }
  if (o.json && o.formatGiven && o.format != "json") {
    return Fault{exitcode::CONFIG,
                 fmt::format("--json and --format {} ask for two different formats. Use one of them", o.format)};
  }
  if (o.json) o.format = "json";
  if (o.request && !o.files.empty()) {
    return Fault{exitcode::CONFIG,
                 "--request gives every input itself, and a switch naming a file gives one again. Use one of them"};
  }
  if (o.request && o.request->empty()) {
    return Fault{exitcode::CONFIG, "--request was given no file. Name a request document, or give a single dash to read "
                                   "one from standard input"};
  }
  for (const auto& input : o.tool->Inputs) {
    auto it = o.files.find(input.Name);
    if (it != o.files.end() && it->second.empty()) {
      return Fault{exitcode::CONFIG, fmt::format("the switch for the {} was given no file", input.Name)};
    }
  }
  return std::nullopt;
}

}  // namespace lv::cmd
