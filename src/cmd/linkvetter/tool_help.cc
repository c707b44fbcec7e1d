#include <algorithm>

#include <fmt/format.h>

#include "cmd/linkvetter/tool.h"
#include "core/display/flow.h"

namespace lv::cmd {
namespace {

std::string CategoryTitle(std::string_view c) {
  std::string out(c);
  for (auto& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

void Flowed(std::string& out, std::string_view text, std::size_t indent) {
  for (const auto& line : display::Wrap(text, static_cast<std::ptrdiff_t>(indent))) {
    out += std::string(indent, ' ') + line + "\n";
  }
}

std::string JoinNames(const toolkit::Tool& t, std::string_view sep, std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < t.inputs.size(); ++i) {
    if (i > 0) out += i + 1 == t.inputs.size() ? last : sep;
    out += "the " + t.inputs[i].name;
  }
  return out;
}

}  // namespace

std::string ToolListText() {
  std::string out = fmt::format("{} tool - small tools for what stands around a connection\n", kProgram);
  out += fmt::format(
      "\nUSAGE\n  {} tool <name> [options]\n  {} tool <name> --help      what a tool takes and how\n",
      kProgram, kProgram);
  std::size_t width = 0;
  for (const auto& t : toolkit::All()) width = std::max(width, t.id.size());
  for (auto category : toolkit::Categories()) {
    out += "\n" + CategoryTitle(category) + "\n";
    for (const auto& t : toolkit::All()) {
      if (t.category != category) continue;
      out += fmt::format("  {:<{}}  {}\n", t.id, width, t.title);
      Flowed(out, t.summary, width + 4);
    }
  }
  out += "\nA tool reads only what it is given, connects to nothing and changes nothing.\n";
  return out;
}

std::string ToolHelpText(const toolkit::Tool& t) {
  std::string out = fmt::format("{} tool {} - {}\n\n", kProgram, t.id, t.title);
  Flowed(out, t.summary, 2);
  out += "\nUSAGE\n";
  const auto& first = t.inputs.front();
  if (t.inputs.size() == 1) {
    if (first.shape == toolkit::Shape::kLine) {
      out += fmt::format("  {} tool {}                  paste the {}, then press Enter\n", kProgram, t.id,
                         first.name);
    }
    out += fmt::format("  {} tool {} < {}\n", kProgram, t.id, first.file);
    out += fmt::format("  {} tool {} --file {}\n", kProgram, t.id, first.file);
    out +=
        fmt::format("\n  The {} {} never taken as an argument: an argument stays in your shell's history\n",
                    first.name, first.name.ends_with("s") ? "are" : "is");
  } else {
    std::string l = fmt::format("linkvetter tool {}", t.id);
    std::size_t w = l.size() + 12;
    if (first.shape == toolkit::Shape::kLine) {
      out += fmt::format("  {:<{}}  paste {}, each followed by Enter\n", l, w, JoinNames(t, ", ", " and "));
      out += fmt::format("  {:<{}}  one line each: {}\n", l + " < input.txt", w,
                         JoinNames(t, ", then ", ", then "));
    }
    std::string switches;
    for (std::size_t i = 0; i < t.inputs.size(); ++i) {
      switches += fmt::format(" --{} {}", t.FileSwitch(i), t.inputs[i].file);
    }
    out += fmt::format("  {}{}\n", l, switches);
    std::string names;
    for (std::size_t i = 0; i < t.inputs.size(); ++i) {
      if (i > 0) names += i + 1 == t.inputs.size() ? " and " : ", ";
      names += t.inputs[i].name;
    }
    names[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(names[0])));
    out += fmt::format("\n  {} are never taken as arguments: an argument stays in your shell's history\n",
                       names);
  }
  out += "  and in the list of running programs.\n";
  out += "\nOPTIONS\n";
  auto row = [&](std::string_view sw, std::string_view what) {
    out += fmt::format("  {:<18}  {}\n", sw, what);
  };
  for (std::size_t i = 0; i < t.inputs.size(); ++i) {
    row("--" + t.FileSwitch(i) + " <path>", "read the " + t.inputs[i].name + " from this file");
  }
  row("--request <path>", "read every input from a request document, - for standard input");
  row("--json", "write the document for programs instead of the page for people");
  row("--format <name>", "terminal (the default) or json");
  row("--no-color", "no colour, as NO_COLOR asks too");
  row("--help", "this text");
  out += "\nEXIT CODES\n";
  out += "  0  the input was read and shown, whatever the checks say\n";
  out += "  2  the command line could not be understood\n";
  out += "  3  the input could not be used - not what the tool reads, too large, or unreadable\n";
  return out;
}

}  // namespace lv::cmd
