// The interpreter's answer, decoded from the JSON the script prints (keys matched ignoring case).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace lv::pythonprobe {

// The text fields hold "" when missing, and the optional ones nullopt.
struct PipAnswer {
  std::string failed, version, certifi;
  std::optional<std::string> cert, pip_cert, requests_ca_bundle, curl_ca_bundle, urllib3;
  std::vector<std::string> deprecated, features;
  // Each flag is false when missing.
  bool proxy = false, no_proxy_env = false, truststore = false;
  std::optional<std::int64_t> legacy_flags;
  // The outer nullopt means no array was sent; an inner nullopt marks an entry that was not a
  // string.
  std::optional<std::vector<std::optional<std::string>>> truststore_loads;
};

struct Answer {
  std::string version, executable, dir_default;
  std::vector<std::int64_t> open_ssl;
  std::optional<std::int64_t> flags;
  std::optional<std::string> ca_file, dir_env;
  std::vector<std::string> der;  // Base64
  // This is nullopt unless the JSON has a "pip" object.
  std::optional<PipAnswer> pip;
};

Result<Answer> Decode(std::string_view json);

}  // namespace lv::pythonprobe
