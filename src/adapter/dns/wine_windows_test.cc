#include <windows.h>

#include "adapter/dns/wine_test.h"

namespace lv::dns {

// Wine's ntdll exports its version; Windows' does not.
bool UnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace lv::dns
