#include "cmd/linkvetter/help.h"

#include <algorithm>

#include <fmt/format.h>

#include "cmd/linkvetter/fault.h"
#include "cmd/linkvetter/notices.h"
#include "core/exitcode/exitcode.h"
#include "core/switches/switches.h"

namespace lv::cmd {
namespace {

std::string Spelling(const switches::Switch& s) {
  std::string out = "--" + s.name;
  for (const auto& a : s.aliases) out += ", -" + a;
  if (!s.arg.empty()) out += " " + s.arg;
  return out;
}

void WriteSwitches(std::string& out) {
  std::size_t width = 0;
  for (const auto& s : switches::All()) width = std::max(width, Spelling(s).size());
  for (const auto& g : switches::Groups()) {
    out += fmt::format("\n{}\n", g.title);
    if (!g.note.empty()) out += fmt::format("  {}\n", g.note);
    for (const auto& s : switches::All()) {
      if (s.group == g.name) out += fmt::format("  {:<{}}  {}\n", Spelling(s), width, s.summary);
    }
  }
}

void WriteExitCodes(std::string& out) {
  out += "\nEXIT CODES\n";
  std::size_t width = 0;
  for (auto c : exitcode::All()) width = std::max(width, c.Name().size());
  for (auto c : exitcode::All())
    out += fmt::format("  {:>3}  {:<{}}  {}\n", c.Int(), c.Name(), width, c.Meaning());
}

void WriteEnvironment(std::string& out) {
  out += "\nENVIRONMENT\n";
  out += "  NO_COLOR  set to any non-empty value to turn colour off.\n";
  out += fmt::format("            It is the only variable that changes what {} does, and it changes\n",
                     kProgram);
  out += "            only how the report looks. Proxy and trust store variables are read\n";
  out += "            as things to diagnose, never as configuration for this tool.\n";
}

}  // namespace

std::string HelpText() {
  std::string out =
      fmt::format("{} - work out why this machine, or this container, cannot reach a URL\n", kProgram);
  out += "\nUSAGE\n";
  out += fmt::format("  {} <url> [options]\n", kProgram);
  out += fmt::format("  {} --from <file> [options]\n", kProgram);
  out += fmt::format("  {} tool [<name>] [options]\n\n", kProgram);
  out += "  The URL needs an explicit http:// or https:// scheme.\n";
  out += "  Without one there is no way to tell a host name from a port number.\n";
  out += "  --from takes the place of the URL: it runs nothing, writes the saved report\n";
  out += "  in the format asked for, and ends with 0 once it is written.\n";
  out += "  tool runs a small tool instead of a diagnosis, such as a certificate decoder.\n";
  out += fmt::format("  {} tool lists them, and {} tool <name> --help says what one takes.\n", kProgram,
                     kProgram);
  WriteSwitches(out);
  WriteExitCodes(out);
  WriteEnvironment(out);
  out += "\nLICENSE\n";
  out += fmt::format("  {} is free software under the GNU General Public License, version 3.\n", kProgram);
  out += "  --license prints the licence, then the notices of the code of others\n";
  out += "  that this binary contains.\n";
  return out;
}

std::string VersionText() {
  std::string out = fmt::format("{}: {}\n", kProgram, kVersion);
  out += fmt::format("report schema: {}\n", kReportSchema);
  out += fmt::format("tool schema: {}\n", kToolSchema);
#if defined(__clang__)
  out += fmt::format("clang: {}.{}.{}\n", __clang_major__, __clang_minor__, __clang_patchlevel__);
#elif defined(__GNUC__)
  out += fmt::format("g++: {}.{}.{}\n", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#endif
  out += fmt::format("platform: {}/{}\n", kBuildOS, kBuildArch);
  out += fmt::format("libraries: {}\n", LV_LIBRARY_VERSIONS);
  return out;
}

std::string LicenseText() {
  std::string out(LicenceBody());
  out += '\n';
  out += NoticesBody();
  return out;
}

}  // namespace lv::cmd
