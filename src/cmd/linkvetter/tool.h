// The offline tools' command line: listing, help, switches, inputs and the page or document.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cmd/linkvetter/environment.h"
#include "cmd/linkvetter/fault.h"
#include "tool/spec/registry.h"

namespace lv::cmd {

template <class T>
using Faulted = std::expected<T, Fault>;

struct ToolOptions {
  const spec::Tool* tool = nullptr;
  std::map<std::string, std::string> files;  // input name -> the path its file switch gave
  std::optional<std::string> request;        // "-" for standard input
  std::string format = "terminal";
  bool formatGiven = false;
  bool json = false;
  bool noColor = false;
  bool help = false;
};

// Input name -> its bytes.
using ToolInputs = std::map<std::string, std::string>;

std::string ToolListText();
std::string ToolHelpText(const spec::Tool& tool);
Faulted<ToolOptions> ParseTool(const std::vector<std::string>& args, const spec::Tool& tool);
// Validates the combination of switches; "--json" then sets the format.
std::optional<Fault> CheckTool(ToolOptions& o);
Faulted<ToolInputs> ReadToolInputs(const ToolOptions& o, const Environment& env);
// The whole line editor over a raw key terminal: what was pasted, or why nothing was read.
Faulted<std::string> ReadKeys(keys::KeyTerminal& keys, const spec::Tool& tool, const spec::Input& input,
                              const Environment& env);
// "the %s is UTF-16 text ...", "... has a NUL byte ...", "... is not UTF-8 text ..."; nothing for good text.
std::optional<Fault> CheckText(const spec::Input& input, std::string_view value);

}  // namespace lv::cmd
