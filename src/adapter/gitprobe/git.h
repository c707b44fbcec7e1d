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
  std::string platform;
  Var ca_info, ca_path;    // GIT_SSL_CAINFO, GIT_SSL_CAPATH
  bool no_verify = false;  // GIT_SSL_NO_VERIFY set at all
  Var home, home_drive, home_path, user_profile, system_root;
  std::string xdg_config_home;
  Var global_config, system_config, no_system;
  std::vector<std::pair<std::string, std::string>> commands;  // the GIT_CONFIG_COUNT pairs
  std::string commands_broken;
  std::string parameters;  // GIT_CONFIG_PARAMETERS
};

using Lookup = std::function<std::optional<std::string>(const std::string&)>;
Environment EnvironmentFrom(const Lookup& lookup, std::string platform);

struct Setting {
  std::string value, level;
  bool set = false;
};

struct Settings {
  Setting backend, ca_info, ca_path, verify, use_ca_info, check_revoke;
  std::optional<std::string> unreadable;  // why the settings could not be read in full
  std::map<std::string, std::string>
      conditional;  // decisive key's lower-case name ("" for an include failure)
};

struct Ports {
  file::Source source;
  file::Resolve resolve;
  std::vector<std::string> path_dirs;
  probe::Runner run;
  probe::Lister files;
  std::function<report::Instant()> clock;
};

// git's configuration for one installation whose system file is system_config.
Settings ReadSettings(const file::Source& source, const Environment& env, const std::string& system_config);

trust::Probe Probe(Ports ports, Environment env);

}  // namespace lv::gitprobe
