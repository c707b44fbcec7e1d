#include <windows.h>
#include <winhttp.h>

#include <memory>

#include <fmt/format.h>

#include "adapter/file/wide.h"
#include "adapter/proxyconf/proxyconf.h"
#include "adapter/proxyconf/winhttp.h"

namespace lv::proxyconf {
namespace {

using IEConfigCall = BOOL(WINAPI*)(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG*);
using DefaultConfigCall = BOOL(WINAPI*)(WINHTTP_PROXY_INFO*);
using SystemDirectoryCall = UINT(WINAPI*)(LPWSTR, UINT);

Units units(LPWSTR s) { return reinterpret_cast<Units>(s); }

CallFailed lastError(const char* call) {
  DWORD code = ::GetLastError();
  return {code, file::WinError(fmt::format("error {} from {}", code, call), "", code)};
}

// The library from the system directory, never from the search path.
Result<std::shared_ptr<HINSTANCE__>> loadFromSystemDirectory(const wchar_t* name) {
  std::string dll = file::Narrow(name);
  auto find = reinterpret_cast<SystemDirectoryCall>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetSystemDirectoryW")));
  if (find == nullptr) {
    auto cause = file::WinError("GetProcAddress", "kernel32.dll!GetSystemDirectoryW", ::GetLastError());
    return Fail(Wrapf(
        fmt::format("GetSystemDirectoryW is not available, so {} could not be loaded from a known place", dll),
        cause));
  }
  wchar_t dir[MAX_PATH];
  UINT n = find(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    return Fail(fmt::format("the system directory could not be established, so {} was not loaded", dll));
  }
  std::wstring path = std::wstring(dir, n) + L"\\" + name;
  HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return Fail(file::WinError("LoadLibraryExW", file::Narrow(path), ::GetLastError()));
  return std::shared_ptr<HINSTANCE__>(module, ::FreeLibrary);
}

Result<WinHTTP> loadWinHTTP() {
  auto module = loadFromSystemDirectory(L"winhttp.dll");
  if (!module) return Fail(module.error());
  auto ie = reinterpret_cast<IEConfigCall>(
      reinterpret_cast<void*>(::GetProcAddress(module->get(), "WinHttpGetIEProxyConfigForCurrentUser")));
  auto def = reinterpret_cast<DefaultConfigCall>(
      reinterpret_cast<void*>(::GetProcAddress(module->get(), "WinHttpGetDefaultProxyConfiguration")));
  if (ie == nullptr || def == nullptr) {
    return Fail(file::WinError("GetProcAddress", "winhttp.dll", ::GetLastError()));
  }
  WinHTTP lib;
  lib.IEConfig = [module = *module, ie](RawIEConfig& raw) -> std::optional<CallFailed> {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG cfg{};
    BOOL ok = ie(&cfg);
    auto failed = ok ? std::nullopt : std::optional(lastError("WinHttpGetIEProxyConfigForCurrentUser"));
    raw = {cfg.fAutoDetect, units(cfg.lpszAutoConfigUrl), units(cfg.lpszProxy), units(cfg.lpszProxyBypass)};
    return failed;
  };
  lib.DefaultConfig = [module = *module, def](RawProxyInfo& raw) -> std::optional<CallFailed> {
    WINHTTP_PROXY_INFO info{};
    BOOL ok = def(&info);
    auto failed = ok ? std::nullopt : std::optional(lastError("WinHttpGetDefaultProxyConfiguration"));
    raw = {info.dwAccessType, units(info.lpszProxy), units(info.lpszProxyBypass)};
    return failed;
  };
  lib.Free = [](Units u) { ::GlobalFree(const_cast<std::uint16_t*>(u)); };
  return lib;
}

}  // namespace

std::vector<proxy::Lens> Read(const Context&, const Command&) {
  return ReadWith(loadWinHTTP());
}

}  // namespace lv::proxyconf
