/*
 * Parses a diagnosis command line in two passes, then checks how the switches combine. Bind
 * registers every declared switch on a FlagSet that writes into one Options. Split walks the
 * arguments itself to take out the single target, refuse unknown switches and catch malformed
 * numbers early, and hands only the switch words to FlagSet::Parse. Parse then records which
 * switches were seen and refuses more than one meta switch. Unless help, version or licence was
 * asked, it runs the ordered checks and returns the first fault they find.
 */
#include "cmd/linkvetter/parse.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include <fmt/format.h>

#include "base/flags.h"
#include "base/text.h"
#include "core/switches/switches.h"

namespace lv::cmd {
namespace {

using exitcode::kConfig;
using exitcode::kUsage;

std::unexpected<Fault> Usage(std::string message) {
  return std::unexpected(Fault{kUsage, std::move(message)});
}

// Binds every declared switch to its place in Options, in table order.
FlagSet Bind(Options& o) {
  // Keyed by switch name; each entry registers its switch with a default and hands the FlagSet the
  // address of a field of o.
  std::map<std::string, std::function<void(FlagSet&)>> places{
      {"format", [&](FlagSet& f) { f.String("format", &o.format, "terminal"); }},
      {"json", [&](FlagSet& f) { f.Bool("json", &o.json_alias, false); }},
      {"out", [&](FlagSet& f) { f.String("out", &o.out, "-"); }},
      {"redact", [&](FlagSet& f) { f.Bool("redact", &o.redact, false); }},
      {"pac-url", [&](FlagSet& f) { f.String("pac-url", &o.pac_url, ""); }},
      {"from", [&](FlagSet& f) { f.String("from", &o.from, ""); }},
      {"in", [&](FlagSet& f) { f.String("in", &o.in, ""); }},
      {"image", [&](FlagSet& f) { f.String("image", &o.image, ""); }},
      {"compare", [&](FlagSet& f) { f.String("compare", &o.compare, ""); }},
      {"quiet", [&](FlagSet& f) { f.Bool("quiet", &o.quiet, false); }},
      {"verbose", [&](FlagSet& f) { f.Bool("verbose", &o.verbose, false); }},
      {"no-color", [&](FlagSet& f) { f.Bool("no-color", &o.no_color, false); }},
      {"timeout", [&](FlagSet& f) { f.Double("timeout", &o.timeout, switches::kDefaultTimeout); }},
      {"probe-timeout",
       [&](FlagSet& f) { f.Double("probe-timeout", &o.probe_timeout, switches::kDefaultProbeTimeout); }},
      {"version", [&](FlagSet& f) { f.Bool("version", &o.show_version, false); }},
      {"license", [&](FlagSet& f) { f.Bool("license", &o.show_license, false); }},
      {"help",
       [&](FlagSet& f) {
         // help is registered twice, as help and h, and both write show_help; the seen name keeps
         // the spelling used, so given can hold "h".
         f.Bool("help", &o.show_help, false);
         f.Bool("h", &o.show_help, false);
       }},
  };
  FlagSet flags;
  // Registration follows the order of switches::All(), not the map's order.
  for (const auto& s : switches::All()) {
    auto it = places.find(s.name);
    // A declared switch with no entry in places throws std::logic_error instead of returning a
    // Fault.
    if (it == places.end()) {
      throw std::logic_error("the switch --" + s.name + " is declared and has no place in options");
    }
    it->second(flags);
  }
  return flags;
}

// True only for switches the table marks numeric; an unknown name is not numeric.
bool IsNumeric(std::string_view name) {
  auto s = switches::Find(name);
  return s && s->numeric;
}

// Passes non-numeric switches and values ParseFloat accepts. A refused value holding a comma gets
// a hint with every comma turned into a dot, so "1,5" suggests --timeout 1.5; any other refused
// value gets the plain not-a-number fault. Both are usage faults.
std::optional<Fault> CheckNumericValue(std::string_view name, std::string_view value) {
  if (!IsNumeric(name) || ParseFloat(value)) return std::nullopt;
  if (value.find(',') != std::string_view::npos) {
    std::string dotted(value);
    for (auto& c : dotted) {
      if (c == ',') c = '.';
    }
    return Fault{kUsage,
                 fmt::format("--{} was given {}. {} reads a dot as the decimal point, so write --{} {}", name,
                             text::Quote(value), kProgram, name, dotted)};
  }
  return Fault{kUsage,
               fmt::format("--{} was given {}, which is not a number of seconds", name, text::Quote(value))};
}

// Also used for anything FlagSet::Parse leaves unconsumed.
Fault ExtraArgument(std::string_view arg) {
  return Fault{
      kUsage,
      fmt::format("unexpected extra argument {}. {} takes one URL and its options, for example: {} {} --json",
                  text::Quote(arg), kProgram, kProgram, kExampleURL)};
}

// Separates the one target from the switch words. After a bare "--" every argument is positional.
// A dash-led word longer than one character is a switch, while a lone "-" is a target. All leading
// dashes are stripped to find the name, so "---json" passes here as json and its bad syntax is
// left to FlagSet::Parse.
std::expected<std::pair<std::string, std::vector<std::string>>, Fault> Split(
    const std::vector<std::string>& args, const FlagSet& flags) {
  std::string target;
  bool have_target = false;
  std::vector<std::string> rest;
  bool positional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!positional && arg == "--") {
      positional = true;
      continue;
    }
    if (!positional && arg.size() > 1 && arg[0] == '-') {
      std::string_view name(arg);
      while (!name.empty() && name.front() == '-') name.remove_prefix(1);
      // Only the --name=value form sets value here.
      auto eq = name.find('=');
      std::string_view value;
      if (eq != std::string_view::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
      }
      // Unknown names are refused before any meta switch is honoured, so "--nope --help" fails.
      if (!flags.Knows(name)) {
        return std::unexpected(
            Fault{kUsage, fmt::format("{} is not a switch {} knows. Run {} --help to see what is accepted",
                                      text::Quote(arg), kProgram, kProgram)});
      }
      rest.push_back(arg);
      if (eq != std::string_view::npos) {
        if (auto f = CheckNumericValue(name, value)) return std::unexpected(*f);
      } else if (!flags.IsBool(name) && i + 1 < args.size()) {
        if (auto f = CheckNumericValue(name, args[i + 1])) return std::unexpected(*f);
        rest.push_back(args[++i]);
      }
      continue;
    }
    // A second positional argument is refused wherever it appears.
    if (have_target) return std::unexpected(ExtraArgument(arg));
    target = arg;
    have_target = true;
  }
  // target stays empty when none was given; Check reports that.
  return std::make_pair(target, rest);
}

// Collects the meta switches asked, always in the order help, version, license; two or more give a
// config fault joined with " and ".
std::optional<Fault> CheckMetaSwitches(const Options& o) {
  std::vector<std::string> set;
  if (o.show_help) set.push_back("--help");
  if (o.show_version) set.push_back("--version");
  if (o.show_license) set.push_back("--license");
  if (set.size() < 2) return std::nullopt;
  return Fault{kConfig,
               fmt::format("{} each print something different and only one of them can be answered. Use one",
                           fmt::join(set, " and "))};
}

// Order matters. The name is validated before --json is applied, so an unknown --format is a usage
// fault even beside --json. --json then replaces format with json unless --format named another
// explicitly. Last, a known but unbuilt format is refused with its reason and the list of built
// names.
std::optional<Fault> CheckFormat(Options& o, const std::vector<FormatEntry>& formats) {
  const FormatEntry* chosen = nullptr;
  auto find = [&](std::string_view name) -> const FormatEntry* {
    for (const auto& f : formats) {
      if (f.name == name) return &f;
    }
    return nullptr;
  };
  if (!find(o.format)) {
    std::vector<std::string> names;
    for (const auto& f : formats) names.push_back(f.name);
    return Fault{kUsage, fmt::format("unknown format {}. Accepted: {}", text::Quote(o.format),
                                     fmt::join(names, ", "))};
  }
  if (o.json_alias) {
    // format_set tells an explicit --format from the default "terminal"; --format json beside
    // --json is accepted.
    if (o.format_set && o.format != "json") {
      return Fault{
          kConfig,
          fmt::format(
              "--json and --format {} ask for two different formats. Use one of them, or --format json",
              o.format)};
    }
    o.format = "json";
  }
  chosen = find(o.format);
  if (chosen && !chosen->built) {
    std::vector<std::string> built;
    for (const auto& f : formats) {
      if (f.built) built.push_back(f.name);
    }
    return Fault{kConfig, fmt::format("--format {} cannot be satisfied: {}. Built today: {}", chosen->name,
                                      chosen->why, fmt::join(built, " and "))};
  }
  return std::nullopt;
}

// The two conflicts are checked first, so they are reported before the refusal that container
// diagnosis is not built; any single container switch ends in that refusal.
std::optional<Fault> CheckContainers(const Options& o) {
  if (!o.in.empty() && !o.image.empty()) {
    return Fault{kConfig, "--in and --image both name somewhere to run. Use one of them"};
  }
  if (!o.compare.empty() && o.in.empty() && o.image.empty()) {
    return Fault{kConfig, "--compare has nothing to compare the host against. Add --in or --image"};
  }
  // The switch named is the first one present, in the order in, image, compare.
  const char* named = !o.in.empty()        ? "--in"
                      : !o.image.empty()   ? "--image"
                      : !o.compare.empty() ? "--compare"
                                           : nullptr;
  if (!named) return std::nullopt;
  return Fault{
      kConfig,
      fmt::format(
          "{} cannot be satisfied: container diagnosis is not built yet. Run {} against a URL from this machine instead",
          named, kProgram)};
}

std::optional<Fault> CheckChannels(const Options& o) {
  if (o.quiet && o.verbose) {
    return Fault{kConfig, "--quiet and --verbose ask for opposite amounts of logging. Use one of them"};
  }
  return std::nullopt;
}

// Range rule for a seconds budget: 0 means no limit, otherwise kMinSeconds up to kMaxSeconds. NaN
// is tested first because it compares false against every bound and would pass every later test;
// 0.0005 is refused as too short, while 0.001 and 86400 pass with the tests' table.
std::optional<Fault> CheckBudget(std::string_view spelling, double v) {
  const int day = switches::kMaxSeconds;
  if (std::isnan(v) || std::isinf(v)) {
    return Fault{
        kConfig,
        fmt::format("{} is not a number of seconds. Give a value between 0 and {}, where 0 means no limit",
                    spelling, day)};
  }
  if (v < 0) {
    return Fault{kConfig, fmt::format("{} is negative. Give a value between 0 and {}, where 0 means no limit",
                                      spelling, day)};
  }
  if (v > 0 && v < switches::kMinSeconds) {
    return Fault{
        kConfig,
        fmt::format(
            "{} is shorter than a millisecond, which is too short to be honoured - it would round down to no limit at all. Give 0 if that is what you want, or at least {}",
            spelling, switches::kMinSeconds)};
  }
  if (v > day) {
    return Fault{kConfig,
                 fmt::format("{} is longer than a day. Give a value between 0 and {}, where 0 means no limit",
                             spelling, day)};
  }
  return std::nullopt;
}

// --timeout is checked before --probe-timeout, and only the first fault is returned.
std::optional<Fault> CheckBudgets(const Options& o) {
  if (auto f = CheckBudget("--timeout", o.timeout)) return f;
  return CheckBudget("--probe-timeout", o.probe_timeout);
}

// The default is "-", so this is empty only when given as --out=.
std::optional<Fault> CheckOut(const Options& o) {
  if (o.out.empty())
    return Fault{kConfig, "--out was given no path. Use a file name, or a single dash for standard output"};
  return std::nullopt;
}

// A non-empty address goes to deps.pac_target, which returns the fetch target or why it cannot be
// used; without a pac_target every address is refused. An empty address is a fault only when the
// switch was actually given, as with --pac-url=.
std::optional<Fault> CheckPACScript(const Options& o, const ParseDeps& deps) {
  if (!o.pac_url.empty()) {
    Result<std::string> target =
        deps.pac_target ? deps.pac_target(o.pac_url)
                        : Fail("this build has no way to fetch an automatic configuration script");
    if (!target) {
      return Fault{kConfig, fmt::format("--pac-url was given an address {} cannot fetch a script from: {}",
                                        kProgram, target.error().Text())};
    }
  } else if (o.pac_url_set) {
    return Fault{kConfig,
                 "--pac-url was given no address. Leave it out to read only what this machine names"};
  }
  return std::nullopt;
}

// The switches that may sit beside --from; CheckFrom refuses any other switch given with it.
const std::set<std::string>& AllowedBesideFrom() {
  static const std::set<std::string> kAllowed{"from",    "format",   "json", "out",     "quiet",
                                              "verbose", "no-color", "help", "version", "license"};
  return kAllowed;
}

// Checks in a fixed order: empty file name, a target, --redact with its own message, any other
// run-shaping switch, then the format, channel and out checks a normal run also gets. Budgets,
// containers and the PAC address are not checked here.
std::optional<Fault> CheckFrom(Options& o, const ParseDeps& deps) {
  if (o.from.empty()) {
    return Fault{
        kConfig,
        "--from was given no file. Name a report saved with --json, or give a single dash to read one from standard input"};
  }
  if (!o.target.empty()) {
    return Fault{
        kConfig,
        fmt::format("--from writes a report saved earlier, and {} asks for a new run. Use one of them",
                    text::Quote(o.target))};
  }
  if (o.given.contains("redact")) {
    return Fault{
        kConfig,
        fmt::format(
            "--redact masks a report while a run makes it, and the one --from names was made already. For a masked copy, run {} against the URL again with --redact",
            kProgram)};
  }
  // Walks the table rather than given, so the switch reported is the first declared one that was
  // given.
  for (const auto& s : switches::All()) {
    if (o.given.contains(s.name) && !AllowedBesideFrom().contains(s.name)) {
      return Fault{
          kConfig,
          fmt::format(
              "--{} shapes a run, and --from runs nothing - it writes a report saved earlier. Leave --{} out",
              s.name, s.name)};
    }
  }
  if (auto f = CheckFormat(o, deps.formats)) return f;
  if (auto f = CheckChannels(o)) return f;
  return CheckOut(o);
}

// --from takes its own path. Otherwise a missing target comes first, then format, containers,
// channels, budgets, out and the PAC address, and the first fault is returned.
std::optional<Fault> Check(Options& o, const ParseDeps& deps) {
  if (o.given.contains("from")) return CheckFrom(o, deps);
  if (o.target.empty()) {
    return Fault{kUsage,
                 fmt::format("no URL was given. {} needs to know what to diagnose, for example: {} {}",
                             kProgram, kProgram, kExampleURL)};
  }
  if (auto f = CheckFormat(o, deps.formats)) return f;
  if (auto f = CheckContainers(o)) return f;
  if (auto f = CheckChannels(o)) return f;
  if (auto f = CheckBudgets(o)) return f;
  if (auto f = CheckOut(o)) return f;
  return CheckPACScript(o, deps);
}

}  // namespace

// Binds into a throwaway Options only to learn the switch names and which switches take values;
// only the checks inside Split run.
std::expected<std::pair<std::string, std::vector<std::string>>, Fault> SplitTarget(
    const std::vector<std::string>& args) {
  Options scratch;
  FlagSet flags = Bind(scratch);
  return Split(args, flags);
}

std::expected<Options, Fault> Parse(const std::vector<std::string>& args, const ParseDeps& deps) {
  Options o;
  FlagSet flags = Bind(o);
  auto split = Split(args, flags);
  if (!split) return std::unexpected(split.error());
  // Split already took out the target, so anything FlagSet::Parse leaves over is reported as an
  // extra argument.
  auto left = flags.Parse(split->second);
  if (!left) {
    return Usage(fmt::format("{}. Run {} --help to see what is accepted", left.error().Text(), kProgram));
  }
  if (!left->empty()) return std::unexpected(ExtraArgument(left->front()));
  // The seen names fill given and mark format and pac-url as explicit, which CheckFormat and
  // CheckPACScript use to tell a given default or empty value from an absent switch.
  for (const auto& name : flags.Seen()) {
    o.given.insert(name);
    if (name == "format") o.format_set = true;
    if (name == "pac-url") o.pac_url_set = true;
  }
  o.target = split->first;
  if (auto f = CheckMetaSwitches(o)) return std::unexpected(*f);
  // When a meta switch is asked, no other check runs, so --help beside conflicting switches still
  // parses.
  if (!o.show_help && !o.show_version && !o.show_license) {
    if (auto f = Check(o, deps)) return std::unexpected(*f);
  }
  return o;
}

}  // namespace lv::cmd
