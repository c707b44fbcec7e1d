/*
 * Loads a DLL by its full path inside the Windows system directory, so the file is taken from
 * there and not from the search path, and finds exported functions in it. LoadSystemLibrary looks
 * up GetSystemDirectoryW in kernel32 at run time and passes the result to LoadSystemLibraryWith,
 * which takes that query as a parameter so the tests can give it failing ones. The module handle
 * lives in a shared_ptr whose deleter calls FreeLibrary, so the library stays loaded while any
 * copy of the SystemLibrary holds it.
 */
#include <windows.h>

#include <fmt/format.h>

#include "adapter/file/system_library.h"
#include "adapter/file/wide.h"

namespace lv::file {
namespace {

// Buffer size in UTF-16 units; a system directory that needs this many or more is refused rather
// than cut short.
constexpr unsigned kSystemDirectoryUnits = 260;

Result<SystemDirectoryCall> FindSystemDirectoryCall() {
  FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetSystemDirectoryW");
  if (found == nullptr)
    return Fail(WinError("GetProcAddress", "kernel32.dll!GetSystemDirectoryW", ::GetLastError()));
  return reinterpret_cast<SystemDirectoryCall>(reinterpret_cast<void*>(found));
}

}  // namespace

void* SystemLibrary::Find(const char* name) const {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module_.get()), name));
}

Result<SystemLibrary> LoadSystemLibraryWith(std::string_view name,
                                            const Result<SystemDirectoryCall>& directory) {
  // clang-format off
  if (!directory) return Fail(Wrapf(fmt::format("GetSystemDirectoryW is not available, so {} could not be loaded from a known place", name), directory.error()));
  // clang-format on
  wchar_t dir[kSystemDirectoryUnits];
  // On success the query returns the length without the terminator; when the buffer is too small
  // it returns the size it needs, so any n of 260 or more means the path did not fit, and 0 means
  // the query failed.
  const unsigned n = (*directory)(dir, kSystemDirectoryUnits);
  if (n == 0 || n >= kSystemDirectoryUnits)
    return Fail(fmt::format("the system directory could not be established, so {} was not loaded", name));
  const std::wstring path = std::wstring(dir, n) + L"\\" + Wide(name);
  // The full path names the file; the flag keeps the library's own dependencies to the system
  // directory as well.
  HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return Fail(WinError("loading", Narrow(path), ::GetLastError()));
  // The deleter frees the module when the last copy of the shared handle goes away.
  return SystemLibrary(
      std::shared_ptr<void>(module, [](void* m) { ::FreeLibrary(static_cast<HMODULE>(m)); }));
}

Result<SystemLibrary> LoadSystemLibrary(std::string_view name) {
  return LoadSystemLibraryWith(name, FindSystemDirectoryCall());
}

}  // namespace lv::file
