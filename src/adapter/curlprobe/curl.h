// The curl builds on PATH: each build's TLS backend, the configuration file that would stop a
// guess, and the CA file a file-reading build would judge the chain by.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapter/file/ports.h"
#include "adapter/probe/files.h"
#include "adapter/probe/run.h"
#include "core/trust/trust.h"

namespace lv::curlprobe {

struct Environment {
  std::string platform;
  std::string ca_bundle;                                   // CURL_CA_BUNDLE
  std::string cert_file;                                   // SSL_CERT_FILE
  std::string cert_dir;                                    // SSL_CERT_DIR
  std::vector<std::pair<std::string, std::string>> homes;  // variable, value (set ones only)
  std::optional<std::string> account;  // the account's home directory from the account database
};

// lookup: the variable's value, nullopt when unset. A variable set to nothing counts as unset, as it
// does for curl.
Environment EnvironmentFrom(const std::function<std::optional<std::string>(const std::string&)>& lookup,
                            std::string platform, std::optional<std::string> account);

struct Ports {
  file::Source source;
  file::Resolve resolve;
  std::vector<std::string> path_dirs;
  probe::Runner run;  // already without the variables curl must not see
  probe::Lister files;
  std::function<report::Instant()> clock;
};

// Variables curl runs without.
inline const std::vector<std::string> kWithheld{"SSLKEYLOGFILE", "OPENSSL_CONF"};

trust::Probe Probe(Ports ports, Environment env);

// The backend named by the first line of "curl --version", in lower case; nullopt when it names none
// this program knows.
std::optional<std::string> BackendOf(std::string_view version_line);

// What a directory beside the file named by the variable does to a libcurl-based tool's answer.
probe::DirectorySentences LibcurlDirectorySentences(const std::string& named, const std::string& tool);

// Where curl looks for its configuration file, in its order.
std::vector<std::string> ConfigCandidates(const Environment& env, const std::string& executable);

}  // namespace lv::curlprobe
