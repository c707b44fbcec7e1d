#include <fmt/format.h>

#include "base/flags.h"
#include "cmd/linkvetter/tool.h"

namespace lv::cmd {

Faulted<ToolOptions> ParseTool(const std::vector<std::string>& args, const toolkit::Tool& tool) {
  ToolOptions o{.tool = &tool};
  FlagSet flags;
  std::vector<std::string> files(tool.inputs.size());
  for (std::size_t i = 0; i < tool.inputs.size(); ++i) flags.String(tool.FileSwitch(i), &files[i], "");
  std::string request;
  bool h = false;
  flags.Bool("json", &o.json, false);
  flags.String("request", &request, "");
  flags.String("format", &o.format, "terminal");
  flags.Bool("no-color", &o.no_color, false);
  flags.Bool("help", &o.help, false);
  flags.Bool("h", &h, false);
  auto rest = flags.Parse(args);
  if (!rest) {
    return std::unexpected(Fault{exitcode::kUsage, fmt::format("{}. {} tool {} --help lists its switches",
                                                               rest.error().Text(), kProgram, tool.id)});
  }
  o.help = o.help || h;
  if (o.help) return o;
  if (!rest->empty()) {
    return std::unexpected(Fault{
        exitcode::kUsage,
        fmt::format(
            "{} tool {} takes no argument - give its input on standard input or with --file. An argument stays in your shell's history and in the list of running programs",
            kProgram, tool.id)});
  }
  for (const auto& name : flags.Seen()) {
    if (name == "request") o.request = request;
    if (name == "format") o.format_given = true;
    for (std::size_t i = 0; i < tool.inputs.size(); ++i) {
      if (name == tool.FileSwitch(i)) o.files[tool.inputs[i].name] = files[i];
    }
  }
  return o;
}

std::optional<Fault> CheckTool(ToolOptions& o) {
  if (o.format == "md" || o.format == "html") {
    return Fault{
        exitcode::kConfig,
        fmt::format(
            "a tool writes its page for a terminal or its document with --json, and {} is a format of the diagnosis's report",
            o.format)};
  }
  if (o.format != "terminal" && o.format != "json") {
    return Fault{exitcode::kUsage, "--format takes terminal or json for a tool"};
  }
  if (o.json && o.format_given && o.format != "json") {
    return Fault{
        exitcode::kConfig,
        fmt::format("--json and --format {} ask for two different formats. Use one of them", o.format)};
  }
  if (o.json) o.format = "json";
  if (o.request && !o.files.empty()) {
    return Fault{
        exitcode::kConfig,
        "--request gives every input itself, and a switch naming a file gives one again. Use one of them"};
  }
  if (o.request && o.request->empty()) {
    return Fault{
        exitcode::kConfig,
        "--request was given no file. Name a request document, or give a single dash to read one from standard input"};
  }
  for (const auto& input : o.tool->inputs) {
    auto it = o.files.find(input.name);
    if (it != o.files.end() && it->second.empty()) {
      return Fault{exitcode::kConfig, fmt::format("the switch for the {} was given no file", input.name)};
    }
  }
  return std::nullopt;
}

}  // namespace lv::cmd
