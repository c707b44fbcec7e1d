// Winsock's header first: iphlpapi.h needs its types, and windows.h would otherwise bring the old one.
#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>

#include "adapter/dial/zone.h"
#include "adapter/file/system_library.h"
#include "adapter/file/wide.h"

namespace lv::dial {
namespace {

constexpr char kIphlpapi[] = "iphlpapi.dll";

// The interface names if_nametoindex reads are the system's own ("ethernet_32769"), not the names
// shown in the settings; a zone is usually written as the index, which InterfaceExists checks.
using NameToIndexFn = NET_IFINDEX(WINAPI*)(PCSTR);
using IndexToNameFn = PCHAR(WINAPI*)(NET_IFINDEX, PCHAR);

template <typename F>
Result<std::pair<file::SystemLibrary, F>> Find(const char* function) {
  auto library = file::LoadSystemLibrary(kIphlpapi);
  if (!library) return Fail(library.error());
  auto call = library->Function<F>(function);
  if (call == nullptr)
    return Fail(file::WinError(std::string("finding ") + function + " in", kIphlpapi, ::GetLastError()));
  return std::pair{*library, call};
}

}  // namespace

Result<unsigned> InterfaceIndex(const std::string& name) {
  auto found = Find<NameToIndexFn>("if_nametoindex");
  if (!found) return Fail(found.error());
  return static_cast<unsigned>(found->second(name.c_str()));
}

Result<bool> InterfaceExists(unsigned index) {
  auto found = Find<IndexToNameFn>("if_indextoname");
  if (!found) return Fail(found.error());
  char name[IF_MAX_STRING_SIZE + 1] = {};
  return found->second(index, name) != nullptr;
}

}  // namespace lv::dial
