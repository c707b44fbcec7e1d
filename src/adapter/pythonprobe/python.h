// The Python interpreters reachable through PATH, each asked once what its ssl module trusts and
// what its pip trusts, and the chain judged the way that interpreter's OpenSSL would.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "adapter/file/ports.h"
#include "adapter/probe/files.h"
#include "adapter/probe/run.h"
#include "core/trust/trust.h"

namespace lv::pythonprobe {

struct Ports {
  file::Source source;
  file::Resolve resolve;
  file::AppAlias alias;  // the package of a Windows app execution alias
  probe::Lister files;
  probe::Runner run;  // already without the variables the interpreter must not see
  std::string platform;
  bool addressed = false;  // the target's host is an IP literal
  std::vector<std::string> path_dirs;
  std::function<report::Instant()> clock;
};

inline const std::vector<std::string> kWithheld{"SSLKEYLOGFILE", "OPENSSL_CONF"};

// The app execution aliases of this machine, read through the file guard.
file::AppAlias LiveAliases();

// A "python" row per interpreter, each followed by a "pip" row when it has pip.
trust::Probe Probe(Ports ports);

}  // namespace lv::pythonprobe
