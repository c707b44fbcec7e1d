/*
 * Binds the WinHTTP ports to the live winhttp.dll, loaded from the system directory. The two
 * proxy-configuration entry points are looked up, and each is wrapped in a callback that copies
 * the platform structure's fields into the raw structs. The string fields stay platform-allocated
 * UTF-16 pointers. ReadWith converts them and releases them through the GlobalFree callback.
 */
#include <windows.h>
#include <winhttp.h>

#include <fmt/format.h>

#include "adapter/file/system_library.h"
#include "adapter/file/wide.h"
#include "adapter/proxyconf/proxyconf.h"
#include "adapter/proxyconf/winhttp.h"

namespace lv::proxyconf {
namespace {

using IEConfigCall = BOOL(WINAPI*)(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG*);
using DefaultConfigCall = BOOL(WINAPI*)(WINHTTP_PROXY_INFO*);

Units UnitsOf(LPWSTR s) {
  return reinterpret_cast<Units>(s);
}

CallFailed LastError(const char* call) {
  DWORD code = ::GetLastError();
  // The error code is read before anything else runs, since a later call can overwrite the
  // thread's last error.
  return {code, file::WinError(fmt::format("error {} from {}", code, call), "", code)};
}

Result<WinHTTP> LoadWinHttp() {
  auto module = file::LoadSystemLibrary("winhttp.dll");
  if (!module) return Fail(module.error());
  auto ie = module->Function<IEConfigCall>("WinHttpGetIEProxyConfigForCurrentUser");
  auto def = module->Function<DefaultConfigCall>("WinHttpGetDefaultProxyConfiguration");
  if (ie == nullptr || def == nullptr) {
    return Fail(file::WinError("GetProcAddress", "winhttp.dll", ::GetLastError()));
  }
  WinHTTP lib;
  lib.ie_config = [module = *module, ie](RawIEConfig& raw) -> std::optional<CallFailed> {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG cfg{};
    BOOL ok = ie(&cfg);
    // The raw struct is filled even when the call fails, so any string the call did set is still
    // handed back to be released.
    auto failed = ok ? std::nullopt : std::optional(LastError("WinHttpGetIEProxyConfigForCurrentUser"));
    raw = {cfg.fAutoDetect, UnitsOf(cfg.lpszAutoConfigUrl), UnitsOf(cfg.lpszProxy),
           UnitsOf(cfg.lpszProxyBypass)};
    return failed;
  };
  lib.default_config = [module = *module, def](RawProxyInfo& raw) -> std::optional<CallFailed> {
    WINHTTP_PROXY_INFO info{};
    BOOL ok = def(&info);
    auto failed = ok ? std::nullopt : std::optional(LastError("WinHttpGetDefaultProxyConfiguration"));
    raw = {info.dwAccessType, UnitsOf(info.lpszProxy), UnitsOf(info.lpszProxyBypass)};
    return failed;
  };
  // The const_cast is needed because Units points to const units, while GlobalFree takes a mutable
  // handle.
  lib.free = [](Units u) { ::GlobalFree(const_cast<std::uint16_t*>(u)); };
  return lib;
}

}  // namespace

std::vector<proxy::Lens> Read(const Context&, const Command&) {
  // On Windows the context and the command runner are not used; only the library is asked.
  return ReadWith(LoadWinHttp());
}

}  // namespace lv::proxyconf
