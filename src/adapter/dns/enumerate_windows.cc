// Winsock's header first: iphlpapi.h needs its types, and windows.h would otherwise bring the old one.
#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>

#include <cstddef>

#include "adapter/dns/discover.h"
#include "adapter/dns/enumerate.h"
#include "adapter/dns/netparams.h"
#include "adapter/dns/registry.h"
#include "adapter/file/system_library.h"
#include "adapter/file/wide.h"

namespace lv::dns {
namespace {

// Ties the layout constants to the real Windows structures, so a size or offset that differs stops
// the build instead of misreading the buffer.
static_assert(sizeof(FIXED_INFO) == kFixedInfoSize);
static_assert(offsetof(FIXED_INFO, DnsServerList) == kDnsServerListAt);
static_assert(sizeof(IP_ADDR_STRING) == kAddrStringSize);
static_assert(offsetof(IP_ADDR_STRING, IpAddress) == kAddrStringAddressAt);
static_assert(sizeof(IP_ADDRESS_STRING) == kAddrStringAddressSize);

constexpr char kIphlpapi[] = "iphlpapi.dll";

using GetNetworkParamsFn = DWORD(WINAPI*)(PFIXED_INFO, PULONG);

// Loads iphlpapi.dll at run time and hands ReportedServers a call that converts its fixed-width
// size to and from ULONG, writing back the size GetNetworkParams reports.
Result<std::vector<std::string>> PlatformReportedServers() {
  auto library = file::LoadSystemLibrary(kIphlpapi);
  if (!library) return Fail(library.error());
  auto call = library->Function<GetNetworkParamsFn>("GetNetworkParams");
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

// The file source goes unused here: resolvers come from GetNetworkParams and the live registry.
Result<resolve::Nameservers> Enumerate(const file::Source&) {
  return Discover({.reported = PlatformReportedServers, .registry = LiveRegistry()});
}

}  // namespace lv::dns
