#include "core/machine/variables.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "core/machine/machine.h"

namespace lv::machine {
namespace {

// Both spellings of each proxy variable, upper case first; every other name exactly as runtimes
// spell it.
constexpr std::array<std::string_view, 25> kVariables{
    "HTTP_PROXY",
    "http_proxy",
    "HTTPS_PROXY",
    "https_proxy",
    "ALL_PROXY",
    "all_proxy",
    "NO_PROXY",
    "no_proxy",
    "SSL_CERT_FILE",
    "SSL_CERT_DIR",
    "CURL_CA_BUNDLE",
    "CURL_SSL_BACKEND",
    "REQUESTS_CA_BUNDLE",
    "NODE_EXTRA_CA_CERTS",
    "NODE_TLS_REJECT_UNAUTHORIZED",
    "NODE_USE_ENV_PROXY",
    "NODE_USE_SYSTEM_CA",
    "NODE_OPTIONS",
    "JAVA_TOOL_OPTIONS",
    "GIT_SSL_CAINFO",
    "GIT_SSL_CAPATH",
    "PIP_CERT",
    "AWS_CA_BUNDLE",
    "KUBERNETES_SERVICE_HOST",
    "container",
};

constexpr std::string_view kProxySuffix = "_PROXY";

}  // namespace

std::span<const std::string_view> Variables() {
  return kVariables;
}

bool CarriesProxyAddress(std::string_view name) {
  if (name.size() < kProxySuffix.size() || std::ranges::count(name, '_') != 1) return false;
  return text::EqualFoldASCII(name.substr(name.size() - kProxySuffix.size()), kProxySuffix);
}

std::vector<std::string_view> ProxyVariables() {
  std::vector<std::string_view> out;
  for (std::string_view name : kVariables) {
    if (CarriesProxyAddress(name)) out.push_back(name);
  }
  return out;
}

}  // namespace lv::machine
