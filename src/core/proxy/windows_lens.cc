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
  lens.Stack = std::string(stack);
  lens.Source = std::string(source);
  lens.Read = true;
  return lens;
}

}  // namespace

Lens LensFromIEProxyConfig(const IEProxyConfig& cfg) {
  Lens lens = ReadLens(kStackWinINet, kIESource);
  if (!cfg.Present) {
    lens.Detail = std::string(kNoIESettings);
    return lens;
  }
  lens.Servers = ParseServerList(cfg.Proxy);
  lens.Bypass = cfg.ProxyBypass;
  lens.BypassSet = cfg.ProxyBypassSet;
  lens.Rule = Rule("wininet");
  lens.PACURL = cfg.AutoConfigURL;
  lens.AutoDetect = cfg.AutoDetect ? Tristate::kOn : Tristate::kOff;
  if (!cfg.AutoConfigURL.empty()) lens.Detail = std::string(kScriptNamed);
  return lens;
}

Lens LensFromWinHTTPProxyInfo(const WinHTTPProxyInfo& info) {
  if (info.AccessType != kNoProxy && info.AccessType != kNamedProxy) {
    return UnreadableLens(kStackWinHTTP, kWinHTTPSource, kUnknownAccess);
  }
  Lens lens = ReadLens(kStackWinHTTP, kWinHTTPSource);
  lens.Rule = Rule("winhttp");
  lens.Bypass = info.ProxyBypass;
  lens.BypassSet = info.ProxyBypassSet;
  if (info.AccessType == kNoProxy) {
    lens.Detail = std::string(kWinHTTPDirect);
  } else {
    lens.Servers = ParseServerList(info.Proxy);
  }
  return lens;
}

}  // namespace lv::proxy
