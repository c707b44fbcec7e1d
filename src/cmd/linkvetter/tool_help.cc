#include <algorithm>

#include <fmt/format.h>

#include "cmd/linkvetter/tool.h"
#include "core/display/flow.h"

namespace lv::cmd {
namespace {

std::string categoryTitle(std::string_view c) {
  std::string out(c);
  for (auto& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

void flowed(std::string& out, std::string_view text, std::size_t indent) {
  for (const auto& line : display::Wrap(text, static_cast<std::ptrdiff_t>(indent))) {
    out += std::string(indent, ' ') + line + "\n";
  }
}

std::string joinNames(const spec::Tool& t, std::string_view sep, std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < t.Inputs.size(); ++i) {
    if (i > 0) out += i + 1 == t.Inputs.size() ? last : sep;
    out += "the " + t.Inputs[i].Name;
  }
  return out;
}

}  // namespace

std::string ToolListText() {
  std::string out = fmt::format("{} tool - small tools for what stands around a connection\n", kProgram);
  out += fmt::format("\nUSAGE\n  {} tool <name> [options]\n  {} tool <name> --help      what a tool takes and how\n",
                     kProgram, kProgram);
  std::size_t width = 0;
  for (const auto& t : spec::All()) width = std::max(width, t.ID.size());
  for (auto category : spec::Categories()) {
    out += "\n" + categoryTitle(category) + "\n";
    for (const auto& t : spec::All()) {
      if (t.Category != category) continue;
      out += fmt::format("  {:<{}}  {}\n", t.ID, width, t.Title);
      flowed(out, t.Summary, width + 4);
    }
  }
  out += "\nA tool reads only what it is given, connects to nothing and changes nothing.\n";
  return out;
}

std::string ToolHelpText(const spec::Tool& t) {
  std::string out = fmt::format("{} tool {} - {}\n\n", kProgram, t.ID, t.Title);
  flowed(out, t.Summary, 2);
  out += "\nUSAGE\n";
  const auto& first = t.Inputs.front();
  if (t.Inputs.size() == 1) {
    if (first.Shape == spec::Shape::kLine) {
      out += fmt::format("  {} tool {}                  paste the {}, then press Enter\n", kProgram, t.ID, first.Name);
    }
    out += fmt::format("  {} tool {} < {}\n", kProgram, t.ID, first.File);
    out += fmt::format("  {} tool {} --file {}\n", kProgram, t.ID, first.File);
    out += fmt::format("\n  The {} {} never taken as an argument: an argument stays in your shell's history\n",
                       first.Name, first.Name.ends_with("s") ? "are" : "is");
  } else {
    std::string L = fmt::format("linkvetter tool {}", t.ID);
    std::size_t W = L.size() + 12;
    if (first.Shape == spec::Shape::kLine) {
      out += fmt::format("  {:<{}}  paste {}, each followed by Enter\n", L, W, joinNames(t, ", ", " and "));
      out += fmt::format("  {:<{}}  one line each: {}\n", L + " < input.txt", W, joinNames(t, ", then ", ", then "));
    }
    std::string switches;
    for (std::size_t i = 0; i < t.Inputs.size(); ++i) {
      switches += fmt::format(" --{} {}", t.FileSwitch(i), t.Inputs[i].File);
    }
    out += fmt::format("  {}{}\n", L, switches);
    std::string names;
    for (std::size_t i = 0; i < t.Inputs.size(); ++i) {
      if (i > 0) names += i + 1 == t.Inputs.size() ? " and " : ", ";
      names += t.Inputs[i].Name;
    }
    names[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(names[0])));
    out += fmt::format("\n  {} are never taken as arguments: an argument stays in your shell's history\n", names);
  }
  out += "  and in the list of running programs.\n";
  out += "\nOPTIONS\n";
  auto row = [&](std::string_view sw, std::string_view what) { out += fmt::format("  {:<18}  {}\n", sw, what); };
  for (std::size_t i = 0; i < t.Inputs.size(); ++i) {
    row("--" + t.FileSwitch(i) + " <path>", "read the " + t.Inputs[i].Name + " from this file");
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
