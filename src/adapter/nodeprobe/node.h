// The node binaries on PATH, each asked for its certificate lists with a constant script, with
// only the certificate options of NODE_OPTIONS honoured.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "adapter/file/ports.h"
#include "adapter/probe/run.h"
#include "base/error.h"
#include "core/trust/trust.h"

namespace lv::nodeprobe {

struct Environment {
  std::string options, use_system_ca,
      extra_ca_certs;                                // NODE_OPTIONS, NODE_USE_SYSTEM_CA, NODE_EXTRA_CA_CERTS
  bool cert_file_set = false, cert_dir_set = false;  // SSL_CERT_FILE, SSL_CERT_DIR
  std::string platform;
};
Environment EnvironmentFrom(const std::function<std::optional<std::string>(const std::string&)>& lookup,
                            std::string platform);

struct Ports {
  file::Source source;
  file::Resolve resolve;
  std::vector<std::string> path_dirs;
  probe::Runner run;  // already without the variables node must not see
  std::function<report::Instant()> clock;
};

inline const std::vector<std::string> kWithheld{"NODE_OPTIONS", "NODE_V8_COVERAGE", "NODE_REDIRECT_WARNINGS",
                                                "NODE_COMPILE_CACHE", "OPENSSL_CONF"};

// NODE_OPTIONS split the way node splits it.
Result<std::vector<std::string>> SplitOptions(std::string_view options);
// The certificate options among the arguments, written "--name" or "--no-name".
std::vector<std::string> Mentions(const std::vector<std::string>& args);
// Whether a version can use the platform's store (NODE_USE_SYSTEM_CA).
bool KnowsUseSystemCA(std::string_view version);

trust::Probe Probe(Ports ports, Environment env);

}  // namespace lv::nodeprobe
