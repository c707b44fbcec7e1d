// The two Windows readings as lenses: the current user's Internet settings and the machine's
// default WinHTTP configuration.
#include "core/proxy/lens.h"

namespace lv::proxy {
namespace {

constexpr std::string_view kIESource = "winhttp.dll!WinHttpGetIEProxyConfigForCurrentUser";
constexpr std::string_view kWinHTTPSource = "winhttp.dll!WinHttpGetDefaultProxyConfiguration";
constexpr std::uint32_t kNoProxy = 1;
constexpr std::uint32_t kNamedProxy = 3;

// clang-format off
constexpr std::string_view kScriptNamed = "an automatic configuration script is configured here, and this call returns its address whether or not the setting that enables it is on";
constexpr std::string_view kNoIESettings = "this user has no Internet Explorer proxy settings, which is what this call reports rather than a reading that failed";
constexpr std::string_view kWinHTTPDirect = "this machine's default WinHTTP configuration names no proxy, so a service reading it connects direct";
constexpr std::string_view kUnknownAccess = "this call reported an access type this program does not know how to read, so what a service on WinHTTP would do here is undetermined";
// clang-format on

Lens ReadLens(std::string_view stack, std::string_view source) {
  Lens lens;
  lens.stack = std::string(stack);
  lens.source = std::string(source);
  lens.read = true;
  return lens;
}

}  // namespace

Lens LensFromIEProxyConfig(const IEProxyConfig& cfg) {
  Lens lens = ReadLens(kStackWinINet, kIESource);
  if (!cfg.present) {
    lens.detail = std::string(kNoIESettings);
    return lens;
  }
  lens.servers = ParseServerList(cfg.proxy);
  lens.bypass = cfg.proxy_bypass;
  lens.bypass_set = cfg.proxy_bypass_set;
  lens.rule = Rule("wininet");
  lens.pacurl = cfg.auto_config_url;
  lens.auto_detect = cfg.auto_detect ? Tristate::kOn : Tristate::kOff;
  if (!cfg.auto_config_url.empty()) lens.detail = std::string(kScriptNamed);
  return lens;
}

Lens LensFromWinHTTPProxyInfo(const WinHTTPProxyInfo& info) {
  if (info.access_type != kNoProxy && info.access_type != kNamedProxy) {
    return UnreadableLens(kStackWinHTTP, kWinHTTPSource, kUnknownAccess);
  }
  Lens lens = ReadLens(kStackWinHTTP, kWinHTTPSource);
  lens.rule = Rule("winhttp");
  lens.bypass = info.proxy_bypass;
  lens.bypass_set = info.proxy_bypass_set;
  if (info.access_type == kNoProxy) {
    lens.detail = std::string(kWinHTTPDirect);
  } else {
    lens.servers = ParseServerList(info.proxy);
  }
  return lens;
}

}  // namespace lv::proxy
