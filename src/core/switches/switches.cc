/*
 * Holds the static tables of output formats, help groups and switches. Formats and Groups are
 * function-local statics. All builds the switch table from MakeTable on its first call and keeps
 * it for the rest of the program, and Find scans it by name. The help line for --format is derived
 * from Formats, and the two budget switches share one summary builder.
 */
#include "core/switches/switches.h"

#include <fmt/format.h>

namespace lv::switches {

std::span<const std::string> Formats() {
  static const std::vector<std::string> kFormats{"terminal", "json", "md", "html"};
  return kFormats;
}

std::span<const Group> Groups() {
  static const std::vector<Group> kGroups{
      {"input", "WHAT TO EXAMINE", ""},
      {"output", "OUTPUT", ""},
      {"containers", "CONTAINERS",
       "Not built in this release. Each of these is accepted and refused with the reason."},
      {"channels", "CHANNELS", ""},
      {"budget", "BUDGET", ""},
      {"meta", "META", ""},
  };
  return kGroups;
}

namespace {

std::vector<Switch> MakeTable() {
  // Gives "<terminal|json|md|html>", so adding a format updates the help automatically.
  std::string format_arg = fmt::format("<{}>", fmt::join(Formats(), "|"));
  // The wording depends on whether def equals kDefaultTimeout. budget(60) says "the whole run ...
  // Defaults to 60", and budget(10) says "one layer ... Defaults to 10".
  auto budget = [](int def) {
    return fmt::format("limit for {} in seconds, at least {}. Zero means no limit. Defaults to {}",
                       def == kDefaultTimeout ? "the whole run" : "one layer", kMinSeconds, def);
  };
  // Each entry gives name, aliases, value placeholder, numeric flag, group and summary. Only the
  // two budget switches are numeric, and only help has an alias.
  return {
      {"format", {}, format_arg, false, "output", "how to write the report. Defaults to terminal"},
      {"json", {}, "", false, "output", "the same as --format json"},
      {"out",
       {},
       "<path>",
       false,
       "output",
       "where to write the report. A single dash means standard output, which is the default"},
      {"redact",
       {},
       "",
       false,
       "output",
       "mask host names, paths and user names. Credentials are masked with or without it"},
      {"pac-url",
       {},
       "<url>",
       false,
       "input",
       "also read this proxy auto-configuration script and say where it sends the target"},
      {"from",
       {},
       "<file>",
       false,
       "input",
       "instead of a URL: write a report saved earlier with --json again, in the format asked for, without running anything. A single dash reads it from standard input"},
      {"in", {}, "<container>", false, "containers", "diagnose from inside a running container"},
      {"image",
       {},
       "<image>",
       false,
       "containers",
       "diagnose from inside a throwaway container built from an image"},
      {"compare",
       {},
       "host,container",
       false,
       "containers",
       "show the host and the container side by side. Needs --in or --image"},
      {"quiet", {}, "", false, "channels", "keep the log on standard error down to failures"},
      {"verbose", {}, "", false, "channels", "say more on standard error about what is happening"},
      {"no-color",
       {},
       "",
       false,
       "channels",
       "never colour the output. NO_COLOR in the environment does the same"},
      {"timeout", {}, "<seconds>", true, "budget", budget(kDefaultTimeout)},
      {"probe-timeout", {}, "<seconds>", true, "budget", budget(kDefaultProbeTimeout)},
      {"version", {}, "", false, "meta", "print the version of the tool and of every schema it emits"},
      {"license",
       {},
       "",
       false,
       "meta",
       "print the licence, then the notices of the third party code in this binary"},
      {"help", {"h"}, "", false, "meta", "print this text"},
  };
}

}  // namespace

std::span<const Switch> All() {
  // A function-local static is initialised once, even under concurrent first calls. Pointers
  // returned by Find therefore stay valid.
  static const std::vector<Switch> kTable = MakeTable();
  return kTable;
}

const Switch* Find(std::string_view name) {
  for (const auto& s : All()) {
    // Compares only the long name. An alias such as "h" is not found here.
    if (s.name == name) return &s;
  }
  return nullptr;
}

}  // namespace lv::switches
