// Reading git's configuration in git's order: system, global, the command pairs.
#include <fmt/format.h>

#include <array>
#include <charconv>

#include "adapter/file/errors.h"
#include "adapter/gitprobe/git.h"
#include "core/gitconfig/gitconfig.h"

namespace lv::gitprobe {
namespace {

// Caps the files one Read opens, counting system, global and every include. The 257th attempt
// fails.
constexpr int kMaxConfigReads = 256;
// Top-level files are depth 0 and each include adds one, so a file at depth 11 is refused.
constexpr int kMaxIncludeDepth = 10;

// `name` is the lower-case form matched against split keys, and `display` is the spelling used in
// messages.
struct Decisive {
  std::string_view name, display;
};
constexpr std::array<Decisive, 6> kDecisive{{{"sslbackend", "http.sslBackend"},
                                             {"sslverify", "http.sslVerify"},
                                             {"sslcainfo", "http.sslCAInfo"},
                                             {"sslcapath", "http.sslCAPath"},
                                             {"schannelusesslcainfo", "http.schannelUseSSLCAInfo"},
                                             {"schannelcheckrevoke", "http.schannelCheckRevoke"}}};

// An empty result means the key is not one of the six, which is the test Apply makes.
std::string_view DisplayOf(std::string_view name) {
  for (const auto& d : kDecisive)
    if (d.name == name) return d.display;
  return {};
}

// Makes Windows paths comparable: '/' becomes '\', ASCII letters are lowered and trailing
// separators are dropped. For example, "C:/Windows/System32\" becomes "c:\windows\system32".
std::string Fold(std::string path) {
  for (auto& c : path) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// git's home, or the reason it cannot be told (home empty: there is none).
struct Home {
  std::string path, undecided;
};

// HOME wins on any platform, and elsewhere without it there is no home. On Windows, HOMEDRIVE
// without HOMEPATH gives none. A drive+path equal to SystemRoot\System32 falls back to
// USERPROFILE. One that differs from USERPROFILE depends on whether it is a directory, which is
// not checked, so the result is undecided.
Home GitHome(const Environment& env) {
  if (env.home.set) return {env.home.value, ""};
  if (env.platform != "windows") return {};
  if (env.home_drive.set) {
    if (!env.home_path.set) return {};
    auto joined = env.home_drive.value + env.home_path.value;
    if (env.system_root.set && Fold(joined) == Fold(env.system_root.value + "\\System32"))
      return {env.user_profile.set ? env.user_profile.value : "", ""};
    if (!env.user_profile.set || Fold(joined) != Fold(env.user_profile.value))
      return {
          "",
          fmt::format(
              "git's home directory is {} when that is a directory and {} otherwise, and this program does not look which - the first may be on a network share",
              joined, env.user_profile.set ? env.user_profile.value : "nothing")};
    return {joined, ""};
  }
  return {env.user_profile.set ? env.user_profile.value : "", ""};
}

// Returns the text before the last '/' or '\'. "/x" gives "/" and a name with no separator gives
// "".
std::string DirOf(const std::string& path) {
  auto at = path.find_last_of("/\\");
  return at == std::string::npos ? std::string() : path.substr(0, at == 0 ? 1 : at);
}

class SettingsReader {
 public:
  SettingsReader(const file::Source& source, const Environment& env)
      : source_(source), env_(env), home_(GitHome(env)) {}

  // Levels are read system, global, then command pairs. Set overwrites its slot, so a later level
  // wins. Only the first failure is kept, and File returns at once after one, so nothing later is
  // read.
  Settings Read(const std::string& system_config) {
    bool windows = env_.platform == "windows";
    std::string slash = windows ? "\\" : "/";
    bool skip_system = false;
    if (env_.no_system.set) {
      auto b = gitconfig::Boolean(env_.no_system.value);
      // An unreadable value records the failure. File then returns immediately, so the system file
      // is not read either.
      if (!b)
        Fail(fmt::format("GIT_CONFIG_NOSYSTEM is \"{}\", which this program does not read as true or false",
                         env_.no_system.value));
      skip_system = b.value_or(false);
    }
    if (!skip_system) {
      auto path = env_.system_config.set ? env_.system_config.value : system_config;
      // The system file is not lenient: a missing file is skipped, but a permission error fails.
      File(path, path, "system", 0, false, "");
    }
    if (env_.global_config.set) {
      // Global files are lenient, so permission-denied is skipped like a missing file.
      File(env_.global_config.value, env_.global_config.value, "global", 0, true, "");
    } else if (!home_.undecided.empty()) {
      Fail(home_.undecided);
    } else {
      // Stays empty when neither XDG_CONFIG_HOME nor a home is known, and File ignores an empty
      // path.
      std::string xdg;
      if (!env_.xdg_config_home.empty())
        xdg = env_.xdg_config_home + slash + "git" + slash + "config";
      else if (!home_.path.empty())
        xdg = home_.path + slash + ".config" + slash + "git" + slash + "config";
      // The XDG file is read before ~/.gitconfig, so the latter's values override it.
      File(xdg, xdg, "global", 0, true, "");
      if (!home_.path.empty())
        File(home_.path + slash + ".gitconfig", home_.path + slash + ".gitconfig", "global", 0, true, "");
    }
    // Holds a broken GIT_CONFIG_COUNT. Once it is recorded, the loop below applies no pair, even
    // the ones that were read.
    if (!env_.commands_broken.empty()) Fail(env_.commands_broken);
    for (std::size_t i = 0; i < env_.commands.size() && !s_.unreadable; ++i) {
      const auto& [key, value] = env_.commands[i];
      auto canonical = gitconfig::CanonicalKey(key);
      if (!canonical) {
        Fail(fmt::format("GIT_CONFIG_KEY_{} is \"{}\", which {}, and git stops there", i, key,
                         canonical.error().Text()));
        break;
      }
      // Command entries have no file, so a relative include.path given here fails in Include.
      Apply({*canonical, value, 0}, fmt::format("GIT_CONFIG_KEY_{}", i), "", "command", 0, "");
    }
    if (!env_.parameters.empty())
      Fail(
          "GIT_CONFIG_PARAMETERS is set, which carries configuration git was given with -c, and this program does not read it");
    return s_;
  }

 private:
  void Fail(std::string reason) {
    if (!s_.unreadable) s_.unreadable = std::move(reason);
  }
  // A failure: unreadable, or, under a condition, the include's conditional entry.
  void Failure(const std::string& condition, std::string reason) {
    if (condition.empty()) return Fail(std::move(reason));
    s_.conditional.try_emplace("", condition + ", and " + reason);
  }

  // `where` names the file in messages. `lenient` also skips permission errors. `condition` is
  // non-empty inside an includeIf.
  void File(const std::string& path, const std::string& where, const std::string& level, int depth,
            bool lenient, const std::string& condition) {
    if (s_.unreadable || path.empty()) return;
    // Counted before opening, so missing files use up reads too.
    if (++reads_ > kMaxConfigReads)
      return Failure(
          condition,
          fmt::format(
              "{} is one more configuration file than the {} this program reads for one installation, so what the rest would set was not established",
              where, kMaxConfigReads));
    auto reader = source_(path);
    Result<std::string> text =
        reader ? file::ReadAll(*reader) : Result<std::string>(lv::Fail(reader.error()));
    if (!text) {
      // Missing files are skipped at every level. Includes pass lenient=false, so an unreadable
      // include fails.
      if (Is(text.error(), file::kErrNotExist) || (lenient && Is(text.error(), file::kErrPermission))) return;
      return Failure(condition,
                     fmt::format("{} could not be read to the end: {}", where, text.error().Text()));
    }
    // Depth is checked only after a successful read, so a missing over-deep include is skipped
    // silently.
    if (depth > kMaxIncludeDepth)
      return Failure(condition, fmt::format("{} is included more than {} deep, and git stops there", where,
                                            kMaxIncludeDepth));
    auto parsed = gitconfig::Parse(*text);
    // One bad line discards the whole file, including the entries before it.
    if (parsed.error)
      return Failure(condition,
                     fmt::format("line {} of {} is not configuration git can read, and git stops there",
                                 parsed.error->line, where));
    for (const auto& e : parsed.entries) {
      // Applying an entry can fail, for example sslCAInfo with no value; the remaining entries are
      // then dropped.
      if (s_.unreadable) return;
      Apply(e, where, path, level, depth, condition);
    }
  }

  void Apply(const gitconfig::Entry& e, const std::string& where, const std::string& file,
             const std::string& level, int depth, const std::string& condition) {
    auto key = gitconfig::Split(e.key);
    // A decisive key under a condition or a URL subsection ("http.<url>.sslVerify") is only noted,
    // first note per name kept. Only the plain http.<name> form changes a setting.
    if (key.section == "http" && !DisplayOf(key.name).empty()) {
      auto display = DisplayOf(key.name);
      if (!condition.empty()) {
        s_.conditional.try_emplace(key.name,
                                   fmt::format("{}, and {} sets {} there", condition, where, display));
      } else if (key.has_subsection) {
        s_.conditional.try_emplace(
            key.name,
            fmt::format(
                "{} sets {} for {} only, and whether that is the address being diagnosed is not checked here",
                where, display, key.subsection));
      } else {
        Set(key.name, display, e.value, where, level);
      }
      return;
    }
    // Beyond those keys, only include.path and includeIf.<condition>.path matter; every other key
    // is ignored.
    if (key.name != "path") return;
    if (key.section == "include" && !key.has_subsection)
      Include(e.value, where, file, level, depth, condition);
    if (key.section == "includeif" && key.has_subsection) {
      // A nested includeIf keeps the outermost condition's text.
      auto held = condition;
      if (held.empty())
        held = fmt::format("{} includes \"{}\" only when \"{}\" holds", where, e.value.value_or(""),
                           key.subsection);
      Include(e.value, where, file, level, depth, held);
    }
  }

  // The path with "~" expanded, or the reason it cannot be.
  std::pair<std::string, std::string> Expand(const std::string& value) {
    // "~/certs/ca.pem" with home "/home/u" becomes "/home/u/certs/ca.pem", and a lone "~" becomes
    // the home itself. "~name" and "%(prefix)/" are refused with a reason.
    if (value.starts_with("%(prefix)/"))
      return {"", "that is under git's install prefix, which this program does not follow"};
    if (!value.starts_with("~")) return {value, ""};
    if (value.size() > 1 && value[1] != '/')
      return {"", "that names another account's home directory, which this program does not look up"};
    if (!home_.undecided.empty()) return {"", home_.undecided};
    if (home_.path.empty()) return {"", "git has no home directory to expand ~ with, and it stops there"};
    return {home_.path + value.substr(1), ""};
  }

  void Set(const std::string& name, std::string_view display, const std::optional<std::string>& value,
           const std::string& where, const std::string& level) {
    // Apply calls this only for the six decisive names, so the last arm stands for
    // schannelcheckrevoke.
    Setting* slot = name == "sslbackend"             ? &s_.backend
                    : name == "sslverify"            ? &s_.verify
                    : name == "sslcainfo"            ? &s_.ca_info
                    : name == "sslcapath"            ? &s_.ca_path
                    : name == "schannelusesslcainfo" ? &s_.use_ca_info
                                                     : &s_.check_revoke;
    // A bare sslBackend resets the slot to its empty default.
    if (name == "sslbackend" && !value) {
      *slot = {};
      return;
    }
    if (name != "sslcainfo" && name != "sslcapath") {
      *slot = {value.value_or("true"), level, true};
      return;
    }
    if (!value) return Fail(fmt::format("{} sets {} with no value, and git stops there", where, display));
    std::string path = *value;
    bool optional = path.starts_with(":(optional)");
    // Strips the 11 characters of ":(optional)". If the expanded path then cannot be opened, the
    // slot is cleared rather than failing.
    if (optional) path.erase(0, 11);
    auto [expanded, reason] = Expand(path);
    if (!reason.empty())
      return Fail(fmt::format("{} sets {} to \"{}\", and {}", where, display, *value, reason));
    if (optional && !source_(expanded)) {
      *slot = {};
      return;
    }
    *slot = {expanded, level, true};
  }

  void Include(const std::optional<std::string>& value, const std::string& where, const std::string& file,
               const std::string& level, int depth, const std::string& condition) {
    if (!value)
      return Failure(condition, fmt::format("{} names an include with no path, and git stops there", where));
    auto [path, reason] = Expand(*value);
    if (!reason.empty())
      return Failure(condition, fmt::format("{} includes \"{}\", and {}", where, *value, reason));
    bool windows = env_.platform == "windows";
    // On Windows, a leading '\' or a drive letter such as "C:" also makes a path absolute.
    bool absolute =
        path.starts_with("/") ||
        (windows &&
         (path.starts_with("\\") ||
          (path.size() > 1 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')));
    if (!absolute) {
      if (file.empty())
        return Failure(condition,
                       fmt::format("{} includes the relative path \"{}\", which git refuses outside a file",
                                   where, *value));
      // Resolves against the including file's directory: "ca.inc" included from "/etc/gitconfig"
      // becomes "/etc/ca.inc".
      path = DirOf(file) + (windows ? "\\" : "/") + path;
    }
    // The include keeps its parent's level and condition, one level deeper.
    File(path, path, level, depth + 1, false, condition);
  }

  // References: the caller's source and environment must outlive the reader. ReadSettings keeps
  // them alive for the single Read.
  const file::Source& source_;
  const Environment& env_;
  Home home_;
  Settings s_;
  int reads_ = 0;
};

}  // namespace

// A fresh reader per call, so the read count and settings start empty.
Settings ReadSettings(const file::Source& source, const Environment& env, const std::string& system_config) {
  return SettingsReader(source, env).Read(system_config);
}

Environment EnvironmentFrom(const Lookup& lookup, std::string platform) {
  Environment env;
  env.platform = std::move(platform);
  auto var = [&](const char* name) {
    auto v = lookup(name);
    // `set` separates an empty variable from an unset one. XDG_CONFIG_HOME and
    // GIT_CONFIG_PARAMETERS are read without that distinction.
    return Var{v.value_or(""), v.has_value()};
  };
  env.ca_info = var("GIT_SSL_CAINFO");
  env.ca_path = var("GIT_SSL_CAPATH");
  // Only presence matters; the value is never looked at.
  env.no_verify = lookup("GIT_SSL_NO_VERIFY").has_value();
  env.home = var("HOME");
  env.home_drive = var("HOMEDRIVE");
  env.home_path = var("HOMEPATH");
  env.user_profile = var("USERPROFILE");
  env.system_root = var("SystemRoot");
  env.xdg_config_home = lookup("XDG_CONFIG_HOME").value_or("");
  env.global_config = var("GIT_CONFIG_GLOBAL");
  env.system_config = var("GIT_CONFIG_SYSTEM");
  env.no_system = var("GIT_CONFIG_NOSYSTEM");
  env.parameters = lookup("GIT_CONFIG_PARAMETERS").value_or("");
  if (auto count = lookup("GIT_CONFIG_COUNT")) {
    std::string_view text = *count;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text[0]))) text.remove_prefix(1);
    if (text.starts_with("+")) text.remove_prefix(1);
    long long n = -1;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || err != std::errc() || end != text.data() + text.size() || n < 0 || n >= (1LL << 31)) {
      env.commands_broken = fmt::format(
          "GIT_CONFIG_COUNT is \"{}\", which git does not read as a count, and it stops there", *count);
    } else {
      for (long long i = 0; i < n; ++i) {
        auto key = lookup(fmt::format("GIT_CONFIG_KEY_{}", i));
        auto value = lookup(fmt::format("GIT_CONFIG_VALUE_{}", i));
        // The first missing key or value stops reading and marks the pairs broken.
        if (!key || !value) {
          env.commands_broken =
              fmt::format("GIT_CONFIG_COUNT is {} and pair {} of it is not set, and git stops there", n, i);
          break;
        }
        env.commands.emplace_back(*key, *value);
      }
    }
  }
  return env;
}

}  // namespace lv::gitprobe
