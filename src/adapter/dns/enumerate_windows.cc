// Winsock's header first: iphlpapi.h needs its types, and windows.h would otherwise bring the old one.
#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>

#include <cstddef>
#include <memory>

#include <fmt/format.h>

#include "adapter/dns/discover.h"
#include "adapter/dns/enumerate.h"
#include "adapter/dns/netparams.h"
#include "adapter/file/wide.h"

namespace lv::dns {
namespace {

static_assert(sizeof(FIXED_INFO) == kFixedInfoSize);
static_assert(offsetof(FIXED_INFO, DnsServerList) == kDnsServerListAt);
static_assert(sizeof(IP_ADDR_STRING) == kAddrStringSize);
static_assert(offsetof(IP_ADDR_STRING, IpAddress) == kAddrStringAddressAt);
static_assert(sizeof(IP_ADDRESS_STRING) == kAddrStringAddressSize);

constexpr UINT kSystemDirectoryUnits = 260;
constexpr char kIphlpapi[] = "iphlpapi.dll";
// Read access to a key: KEY_READ.
constexpr REGSAM kKeyRead = 0x20019;
// Sub-key names are at most 255 units and their NUL.
constexpr DWORD kSubKeyUnits = 256;

struct freeLibrary {
  void operator()(HMODULE m) const { ::FreeLibrary(m); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, freeLibrary>;

// A library of the system directory, never one found along the search path.
Result<Library> systemLibrary(std::string_view name) {
  wchar_t dir[kSystemDirectoryUnits];
  const UINT n = ::GetSystemDirectoryW(dir, kSystemDirectoryUnits);
  if (n == 0 || n >= kSystemDirectoryUnits)
    return Fail(fmt::format("the system directory could not be established, so {} was not loaded", name));
  const std::wstring path = std::wstring(dir, n) + L"\\" + file::Wide(name);
  HMODULE m = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (m == nullptr) return Fail(file::WinError("loading", file::Narrow(path), ::GetLastError()));
  return Library(m);
}

using getNetworkParams = DWORD(WINAPI*)(PFIXED_INFO, PULONG);

Result<std::vector<std::string>> reportedServers() {
  auto library = systemLibrary(kIphlpapi);
  if (!library) return Fail(library.error());
  auto* call = reinterpret_cast<getNetworkParams>(
      reinterpret_cast<void*>(::GetProcAddress(library->get(), "GetNetworkParams")));
  if (call == nullptr)
    return Fail(file::WinError("finding GetNetworkParams in", kIphlpapi, ::GetLastError()));
  return ReportedServers([call](void* buffer, std::uint32_t* size) -> std::uint32_t {
    ULONG n = *size;
    const DWORD code = call(static_cast<PFIXED_INFO>(buffer), &n);
    *size = n;
    return code;
  });
}

class liveKey : public RegistryKey {
 public:
  explicit liveKey(HKEY key) : key_(key) {}
  ~liveKey() override { ::RegCloseKey(key_); }

  // The type and size first; a string's units then, with room for a NUL the registry may not hold.
  Result<RegistryValue> Value(const std::string& name) override {
    const std::wstring wide = file::Wide(name);
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS code = ::RegQueryValueExW(key_, wide.c_str(), nullptr, &type, nullptr, &size);
    if (code != ERROR_SUCCESS) return Fail(file::WinError("reading", name, static_cast<std::uint32_t>(code)));
    if (type != REG_SZ && type != REG_EXPAND_SZ) return RegistryValue{.type = type};
    std::wstring units(size / 2 + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(units.size() * sizeof(wchar_t));
    code =
        ::RegQueryValueExW(key_, wide.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(units.data()), &bytes);
    if (code != ERROR_SUCCESS) return Fail(file::WinError("reading", name, static_cast<std::uint32_t>(code)));
    return RegistryValue{.type = type, .text = file::Narrow(units.c_str())};
  }

  Result<std::optional<std::string>> SubKey(std::uint32_t index) override {
    wchar_t name[kSubKeyUnits];
    DWORD units = kSubKeyUnits;
    const LSTATUS code = ::RegEnumKeyExW(key_, index, name, &units, nullptr, nullptr, nullptr, nullptr);
    if (code == ERROR_NO_MORE_ITEMS) return std::nullopt;
    if (code != ERROR_SUCCESS)
      return Fail(file::WinError(fmt::format("sub-key {}", index), "", static_cast<std::uint32_t>(code)));
    return file::Narrow(std::wstring_view(name, units));
  }

 private:
  HKEY key_;
};

std::unique_ptr<RegistryKey> openKey(const std::string& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, file::Wide(path).c_str(), 0, kKeyRead, &key) != ERROR_SUCCESS)
    return nullptr;
  return std::make_unique<liveKey>(key);
}

}  // namespace

Result<resolve::Nameservers> Enumerate(const file::Source&) {
  return Discover({.reported = reportedServers, .registry = openKey});
}

}  // namespace lv::dns
