// The git installations of this machine: their configuration read the way git reads it (never by
// running git), and the store each would judge the presented chain by.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adapter/file/ports.h"
#include "adapter/probe/files.h"
#include "adapter/probe/run.h"
#include "core/trust/trust.h"

namespace lv::gitprobe {

struct Var {
  std::string value;
  bool set = false;
};

struct Environment {
  std::string Platform;
  Var CAInfo, CAPath;  // GIT_SSL_CAINFO, GIT_SSL_CAPATH
  bool NoVerify = false;  // GIT_SSL_NO_VERIFY set at all
  Var Home, HomeDrive, HomePath, UserProfile, SystemRoot;
  std::string XDGConfigHome;
  Var GlobalConfig, SystemConfig, NoSystem;
  std::vector<std::pair<std::string, std::string>> Commands;  // the GIT_CONFIG_COUNT pairs
  std::string CommandsBroken;
  std::string Parameters;  // GIT_CONFIG_PARAMETERS
};

using Lookup = std::function<std::optional<std::string>(const std::string&)>;
Environment EnvironmentFrom(const Lookup& lookup, std::string platform);

struct Setting {
  std::string value, level;
  bool set = false;
};

struct Settings {
  Setting Backend, CAInfo, CAPath, Verify, UseCAInfo, CheckRevoke;
  std::string Unreadable;
  std::map<std::string, std::string> Conditional;  // decisive key's lower-case name ("" for an include failure)
};

struct Ports {
  file::Source Source;
  file::Resolve Resolve;
  std::vector<std::string> PathDirs;
  probe::Runner Run;
  probe::Lister Files;
  std::function<report::Instant()> Clock;
};

// git's configuration for one installation whose system file is system_config.
Settings ReadSettings(const file::Source& source, const Environment& env, const std::string& system_config);

trust::Probe Probe(Ports ports, Environment env);

}  // namespace lv::gitprobe
