// What the Windows tests of starting children share: where the helper program is (the build names it
// by its host path, which Windows, and Wine's drive mapping, gives back as a drive path), and whether a
// process is still running.
#pragma once

#include <windows.h>

#include <string>

#include "adapter/file/wide.h"

namespace lv::launch {

inline std::string HelperPath() {
  wchar_t full[MAX_PATH];
  DWORD n = ::GetFullPathNameW(file::Wide(LV_LAUNCH_HELPER).c_str(), MAX_PATH, full, nullptr);
  return file::Narrow(std::wstring_view(full, n));
}

inline bool Running(unsigned long pid) {
  HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (h == nullptr) return false;
  bool alive = ::WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  ::CloseHandle(h);
  return alive;
}

}  // namespace lv::launch
