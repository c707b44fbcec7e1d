// The offline tools' command line: listing, help, switches, inputs and the page or document.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cmd/linkvetter/environment.h"
#include "cmd/linkvetter/fault.h"
#include "tool/toolkit/registry.h"

namespace lv::cmd {

template <class T>
using Faulted = std::expected<T, Fault>;

struct ToolOptions {
  const toolkit::Tool* tool = nullptr;
  std::map<std::string, std::string> files;  // input name -> the path its file switch gave
  std::optional<std::string> request;        // "-" for standard input
  std::string format = "terminal";
  bool format_given = false;
  bool json = false;
  bool no_color = false;
  bool help = false;
};

// Input name -> its bytes.
using ToolInputs = std::map<std::string, std::string>;

std::string ToolListText();
std::string ToolHelpText(const toolkit::Tool& tool);
Faulted<ToolOptions> ParseTool(const std::vector<std::string>& args, const toolkit::Tool& tool);
// Validates the combination of switches; "--json" then sets the format.
std::optional<Fault> CheckTool(ToolOptions& o);
Faulted<ToolInputs> ReadToolInputs(const ToolOptions& o, const Environment& env);
// The line editor over a raw key terminal, for one answer: what was pasted, or why nothing was read.
// It leaves the terminal raw; afterReturn carries whether the last answer ended with a carriage return.
Faulted<std::string> ReadKeys(keys::KeyTerminal& keys, const toolkit::Tool& tool, const toolkit::Input& input,
                              const Environment& env, bool& after_return);

// The raw key terminal of one run, opened at the first paste and set back once: when the last input
// has been read or a paste fails. Bytes pasted past one answer stay in its reader for the next prompt.
class KeySession {
 public:
  explicit KeySession(const Environment& env) : env_(env) {}
  ~KeySession() { Close(); }
  KeySession(const KeySession&) = delete;
  KeySession& operator=(const KeySession&) = delete;

  // The terminal, opened on first use; null when standard input is not a console.
  keys::KeyTerminal* Terminal();
  // One answer; a failure sets the terminal back first, and an interruption is then passed on.
  Faulted<std::string> Read(const toolkit::Tool& tool, const toolkit::Input& input);
  // Sets the terminal back, once; a failure is told on standard error.
  void Close();

 private:
  const Environment& env_;
  bool opened_ = false, raw_ = false, after_return_ = false;
  std::optional<keys::KeyTerminal> terminal_;
};
// "the %s is UTF-16 text ...", "... has a NUL byte ...", "... is not UTF-8 text ..."; nothing for good text.
std::optional<Fault> CheckText(const toolkit::Input& input, std::string_view value);

}  // namespace lv::cmd
