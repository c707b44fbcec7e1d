#include <windows.h>

#include <cstdint>
#include <memory>
#include <random>
#include <utility>

#include "adapter/file/wide.h"
#include "adapter/output/disk.h"

namespace lv::output::disk {

using file::Wide;
using file::WinError;

Kind Look(const std::string& path) {
  DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::kUnknown;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Kind::kFolder;
  // NUL, CON, COM1 and the like answer to attributes too: the open handle tells a device.
  HANDLE h = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
  if (h == INVALID_HANDLE_VALUE) return Kind::kFile;
  DWORD type = ::GetFileType(h);
  ::CloseHandle(h);
  if (type == FILE_TYPE_PIPE) return Kind::kPipe;
  return type == FILE_TYPE_DISK ? Kind::kFile : Kind::kDevice;
}

// The system's cryptographic generator (RtlGenRandom, through the C library's rand_s).
Result<std::uint64_t> RandomNumber() {
  try {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) | device();
  } catch (const std::exception& e) {
    return Fail(std::string("no random number for a temporary name: ") + e.what());
  }
}

namespace {

// The handle is shared by the members of one TempFile and closed once, at close or when the last
// member goes away.
struct Owned {
  HANDLE h;
  ~Owned() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

Result<> WriteAll(HANDLE h, const std::string& path, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(h, bytes.data(), want, &n, nullptr))
      return Fail(WinError("write", path, ::GetLastError()));
    bytes.remove_prefix(n);
  }
  return {};
}

TempFile MakeTempFile(HANDLE raw, std::string path) {
  auto h = std::make_shared<Owned>(raw);
  return TempFile{
      path,
      // The file is new in a folder of the user's choosing and carries that folder's inherited access
      // list; Windows has no owner-only permission bits to set on it.
      [] { return Result<>(); },
      [h, path](std::string_view bytes) { return WriteAll(h->h, path, bytes); },
      [h, path]() -> Result<> {
        if (!::FlushFileBuffers(h->h)) return Fail(WinError("sync", path, ::GetLastError()));
        return {};
      },
      [h, path]() -> Result<> {
        if (!::CloseHandle(std::exchange(h->h, INVALID_HANDLE_VALUE)))
          return Fail(WinError("close", path, ::GetLastError()));
        return {};
      },
  };
}

}  // namespace

std::string Join(const std::string& folder, const std::string& name) {
  bool separated = folder.ends_with('\\') || folder.ends_with('/');
  return folder + (separated ? "" : "\\") + name;
}

Result<std::optional<TempFile>> CreateNew(const std::string& path) {
  HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (h != INVALID_HANDLE_VALUE) return MakeTempFile(h, path);
  DWORD err = ::GetLastError();
  if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return Fail(WinError("open", path, err));
  return std::nullopt;
}

Error Taken(const std::string& path) {
  return WinError("open", path, ERROR_FILE_EXISTS);
}

Result<> RenameOver(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Fail(WinError("rename", from + " " + to, ::GetLastError()));
  return {};
}

Result<> Remove(const std::string& path) {
  if (!::DeleteFileW(Wide(path).c_str())) return Fail(WinError("remove", path, ::GetLastError()));
  return {};
}

}  // namespace lv::output::disk
