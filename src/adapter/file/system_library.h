// Libraries of Windows itself (iphlpapi.dll, winhttp.dll), loaded by full path from the system
// directory and never along the search path, where a planted copy could stand in for them.
// Windows only: there is no side for other platforms.
#pragma once

#include <memory>
#include <string_view>

#include "base/error.h"

namespace lv::file {

// One loaded library. It stays loaded while a copy of it is kept, so a function taken from it is
// safe to call as long as the caller keeps the library beside the function.
class SystemLibrary {
 public:
  explicit SystemLibrary(std::shared_ptr<void> module) : module_(std::move(module)) {}

  // The exported function, or null with the reason left for GetLastError.
  template <typename F>
  F Function(const char* name) const {
    return reinterpret_cast<F>(Find(name));
  }
  // The module handle (an HMODULE).
  void* Handle() const { return module_.get(); }

 private:
  void* Find(const char* name) const;

  std::shared_ptr<void> module_;
};

// GetSystemDirectoryW's shape: writes at most `units` UTF-16 units and returns how many it wrote, the
// size it needs when that is more, or 0 when it failed.
using SystemDirectoryCall = unsigned (*)(wchar_t* buffer, unsigned units);

// The library `name` (a bare file name such as "winhttp.dll") from the system directory.
Result<SystemLibrary> LoadSystemLibrary(std::string_view name);

// The same with the directory query supplied, or the reason it could not be found; for tests.
Result<SystemLibrary> LoadSystemLibraryWith(std::string_view name,
                                            const Result<SystemDirectoryCall>& directory);

}  // namespace lv::file
