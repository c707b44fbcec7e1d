#include <windows.h>

#include <chrono>

#include "adapter/file/wide.h"
#include "adapter/systemstore/windows.h"
#include "cmd/linkvetter/live_trust_platform.h"

namespace lv::cmd {

const char* const kProbePlatform = "windows";

// Read through the wide interface: the narrow one answers in the ANSI code page, not UTF-8.
std::optional<std::string> LookupVariable(const std::string& name) {
  auto wide_name = file::Wide(name);
  DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  if (got >= size) return std::nullopt;  // changed between the two calls
  value.resize(got);
  return file::Narrow(value);
}

// Entries are split on ';'; an entry may sit in double quotes, which are not part of the folder.
std::vector<std::string> PathDirectories() {
  std::vector<std::string> dirs;
  for (auto& entry : SplitList(LookupVariable("PATH").value_or(""), ';')) {
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"')
      entry = entry.substr(1, entry.size() - 2);
    if (!entry.empty()) dirs.push_back(entry);
  }
  return dirs;
}

std::optional<std::string> AccountHome() {
  auto profile = LookupVariable("USERPROFILE");
  if (profile && profile->empty()) return std::nullopt;
  return profile;
}

trust::Probe SystemStoreProbe(file::Source, probe::Lister) {
  return systemstore::WindowsProbe(
      systemstore::LiveWindowsPorts([] { return std::chrono::system_clock::now(); }));
}

}  // namespace lv::cmd
