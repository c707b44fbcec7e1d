// The local copy of Microsoft's root program list, as the automatic root update keeps it in the
// registry.
#include <windows.h>

#include <fmt/format.h>

#include "adapter/file/wide.h"
#include "adapter/systemstore/windows.h"

namespace lv::systemstore {
namespace {

// The path under HKEY_LOCAL_MACHINE that ReadProgramList opens.
constexpr const wchar_t* kAutoUpdate = L"SOFTWARE\\Microsoft\\SystemCertificates\\AuthRoot\\AutoUpdate";
// The same key with its hive spelled out, used only in error text because the wide path above does
// not name the hive.
constexpr const char* kAutoUpdateName =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\SystemCertificates\\AuthRoot\\AutoUpdate";
// 16 MiB, the largest value BinaryValue will allocate for; larger sizes fail before any buffer is
// made.
constexpr DWORD kMostBytes = 16777216;

// A binary value of 1 to kMostBytes bytes; its size and type are checked before it is read.
Result<RegistryValue> BinaryValue(HKEY key, const wchar_t* name) {
  std::string shown = file::Narrow(name);
  DWORD type = 0, size = 0;
  // The first query passes no buffer, so it only reports the value's type and byte size.
  LSTATUS rc = ::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS)
    return Fail(file::WinError("RegQueryValueExW", shown, static_cast<std::uint32_t>(rc)));
  if (type != REG_BINARY)
    return Fail(fmt::format("the value {} is of registry type {} rather than binary", shown, type));
  // An empty value or one over the cap is refused here, before the buffer below is allocated.
  if (size == 0 || size > kMostBytes) return Fail(fmt::format("the value {} holds {} bytes", shown, size));
  RegistryValue value{type, Bytes(size)};
  // The second query fills the buffer and writes the bytes it actually stored back into size; if
  // the value grew since the first query the call fails and returns that error.
  rc = ::RegQueryValueExW(key, name, nullptr, &type, value.data.data(), &size);
  if (rc != ERROR_SUCCESS)
    return Fail(file::WinError("RegQueryValueExW", shown, static_cast<std::uint32_t>(rc)));
  // Shrinks to the count the second query reported, in case the value became shorter between the
  // two queries.
  value.data.resize(size);
  return value;
}

ProgramList ReadProgramList() {
  HKEY key = nullptr;
  LSTATUS rc = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAutoUpdate, 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) {
    auto err = file::WinError("RegOpenKeyExW", kAutoUpdateName, static_cast<std::uint32_t>(rc));
    // Only ERROR_FILE_NOT_FOUND marks the key as absent; any other open failure is marked as a key
    // that exists but could not be opened.
    const auto& id = rc == ERROR_FILE_NOT_FOUND ? kErrKeyAbsent : kErrKeyNotOpened;
    return ProgramListFrom(Fail(Error::Of(id, err.Text())), std::nullopt);
  }
  auto ctl = BinaryValue(key, L"EncodedCtl");
  // A failure here is dropped and becomes nullopt, while an EncodedCtl failure is handed to
  // ProgramListFrom as the reason the list is unreadable.
  auto sync = BinaryValue(key, L"LastSyncTime");
  ::RegCloseKey(key);
  return ProgramListFrom(ctl, sync ? std::optional(*sync) : std::nullopt);
}

}  // namespace

// Binds the crypt32 readers and the registry reader into the ports; only the clock comes from the
// caller.
WindowsPorts LiveWindowsPorts(std::function<report::Instant()> clock) {
  return {RootCertificates, BuildChain, ReadProgramList, std::move(clock)};
}

}  // namespace lv::systemstore
