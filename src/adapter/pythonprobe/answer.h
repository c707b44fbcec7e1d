// The interpreter's answer, decoded from the JSON the script prints (keys matched ignoring case).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace lv::pythonprobe {

struct PipAnswer {
  std::string Failed, Version, Certifi;
  std::optional<std::string> Cert, PipCert, RequestsCABundle, CurlCABundle, Urllib3;
  std::vector<std::string> Deprecated, Features;
  bool Proxy = false, NoProxyEnv = false, Truststore = false;
  std::optional<std::int64_t> LegacyFlags;
  std::optional<std::vector<std::optional<std::string>>> TruststoreLoads;
};

struct Answer {
  std::string Version, Executable, DirDefault;
  std::vector<std::int64_t> OpenSSL;
  std::optional<std::int64_t> Flags;
  std::optional<std::string> CAFile, DirEnv;
  std::vector<std::string> DER;  // Base64
  std::optional<PipAnswer> Pip;
};

Result<Answer> Decode(std::string_view json);

}  // namespace lv::pythonprobe
