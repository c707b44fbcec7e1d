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
#include "adapter/dns/registry.h"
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

}  // namespace

Result<resolve::Nameservers> Enumerate(const file::Source&) {
  return Discover({.reported = reportedServers, .registry = LiveRegistry()});
}

}  // namespace lv::dns
