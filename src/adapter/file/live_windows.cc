/*
 * Implements the live file ports on Windows. OpenHandle opens paths for every other function, with
 * sharing that lets other processes keep writing to or deleting the file. OpenRegular checks the
 * folder attribute before the open and the handle's type after it. ResolveLinks asks for the
 * handle's final path and removes the long-path prefix so that a share shows as \\server\share.
 * ListEntries walks FindFirstFileExW results under an entry cap and returns sorted joined paths.
 * ReadAppAlias reads raw reparse data and hands it to AppAliasPackage.
 */
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "adapter/file/appalias.h"
#include "adapter/file/errors.h"
#include "adapter/file/guard.h"
#include "adapter/file/live.h"
#include "adapter/file/wide.h"

namespace lv::file {

namespace {

struct HandleCloser {
  void operator()(HANDLE h) const { ::CloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Result<Handle> OpenHandle(const std::string& path, DWORD access, DWORD flags) {
  HANDLE h = ::CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail(WinError("open", path, ::GetLastError()));
  return Handle(h);
}

// The file type bits of what an open handle reaches.
std::uint32_t TypeOf(HANDLE h) {
  // Only a disk handle can be a file or a folder; character devices and pipes are named directly,
  // and any other kind gives 0, which never matches kTypeRegular.
  switch (::GetFileType(h)) {
    case FILE_TYPE_CHAR:
      return kTypeCharDevice;
    case FILE_TYPE_PIPE:
      return kTypePipe;
    case FILE_TYPE_DISK:
      break;
    default:
      return 0;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // A disk handle whose information cannot be read gives 0 and is refused like any other
  // non-regular type.
  if (!::GetFileInformationByHandle(h, &info)) return 0;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kTypeFolder : kTypeRegular;
}

// The attributes say folder before anything is opened, since a folder opens only with backup semantics.
bool IsFolder(const std::string& path) {
  DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A final path as the file system gives it, without the long-path prefix: one that reaches a share
// comes back as \\server\share\..., which the remote rule recognises.
std::string WithoutLongPrefix(const std::wstring& path) {
  // "\\?\UNC\" is 8 units, so \\?\UNC\nas\share\r.json becomes \\nas\share\r.json.
  if (path.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + Narrow(path.substr(8));
  // "\\?\" is 4 units, so \\?\C:\x\r.pem becomes C:\x\r.pem.
  if (path.starts_with(L"\\\\?\\")) return Narrow(path.substr(4));
  return Narrow(path);
}

Result<std::size_t> ReadHandle(HANDLE h, const std::string& path, std::span<char> buf) {
  DWORD n = 0;
  // ReadFile takes a DWORD count, so a single read asks for at most 1 GiB whatever the span's
  // size.
  DWORD want = static_cast<DWORD>(std::min<std::size_t>(buf.size(), 1u << 30));
  if (!::ReadFile(h, buf.data(), want, &n, nullptr)) {
    DWORD err = ::GetLastError();
    // A pipe whose writer has gone and an end-of-file error are both taken as the end, with zero
    // bytes.
    if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
    return Fail(WinError("read", path, err));
  }
  return static_cast<std::size_t>(n);
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir.ends_with('\\') || dir.ends_with('/') ? dir + name : dir + "\\" + name;
}

}  // namespace

Result<std::string> ResolveLinks(const std::string& path) {
  // No access beyond the attributes: the open only names the final file, it reads nothing.
  auto h = OpenHandle(path, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
  if (!h) return Fail(h.error());
  // GetFinalPathNameByHandleW returns the length without the terminator when the path fits, and
  // the size it needs including the terminator when it does not. A result below the buffer size
  // therefore means success; otherwise the buffer grows to that size and the call is repeated.
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetFinalPathNameByHandleW(h->get(), final.data(), static_cast<DWORD>(final.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return Fail(WinError("resolve", path, ::GetLastError()));
    if (n < final.size()) {
      final.resize(n);
      return WithoutLongPrefix(final);
    }
    final.resize(n);
  }
}

Result<Reader> OpenRegular(const std::string& path) {
  if (IsFolder(path)) return Fail(NotRegular::Of(path, kTypeFolder));
  auto h = OpenHandle(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
  if (!h) return Fail(h.error());
  // The type is checked again on the handle: a name such as NUL passes the folder check but opens
  // a character device, which is refused here before any read.
  if (auto type = TypeOf(h->get()); type != kTypeRegular) return Fail(NotRegular::Of(path, type));
  // std::function needs copyable callables, so the handle moves into a shared_ptr that both
  // callables copy; the close callable resets its copy.
  auto shared = std::shared_ptr<void>(h->release(), HandleCloser{});
  return Reader([shared, path](std::span<char> buf) { return ReadHandle(shared.get(), path, buf); },
                [shared]() mutable { shared.reset(); });
}

Result<std::vector<std::string>> ListEntries(const std::string& path, bool folders, std::size_t max_entries) {
  // A path that is not a folder is opened only to learn its type for the message; a missing path
  // fails at the open with that error.
  if (!IsFolder(path)) {
    auto h = OpenHandle(path, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
    if (!h) return Fail(h.error());
    return Fail(NotRegular::OfListing(path, TypeOf(h->get())));
  }
  WIN32_FIND_DATAW entry{};
  // Join with "*" turns the folder into a pattern that matches every entry inside it.
  HANDLE find = ::FindFirstFileExW(Wide(Join(path, "*")).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return Fail(WinError("open", path, ::GetLastError()));
  std::vector<std::string> names;
  std::size_t seen = 0;
  // err remains ERROR_NO_MORE_FILES unless FindNextFileW fails for another reason. The continue
  // for . and .. jumps to the loop condition, so the search still moves on.
  DWORD err = ERROR_NO_MORE_FILES;
  do {
    std::wstring_view name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (++seen > max_entries) {
      ::FindClose(find);
      return Fail(fmt::format("{} holds more than {} entries, so it was not listed", path, max_entries));
    }
    // A link to a folder is not followed, as on Linux: it counts with the files.
    DWORD a = entry.dwFileAttributes;
    // A folder that is also a reparse point counts as a file.
    bool folder = (a & FILE_ATTRIBUTE_DIRECTORY) != 0 && (a & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    if (folder == folders) names.push_back(Narrow(name));
  } while (::FindNextFileW(find, &entry) || (err = ::GetLastError()) != ERROR_NO_MORE_FILES);
  ::FindClose(find);
  // The find handle is closed before a read error is reported, so neither exit leaves it open.
  if (err != ERROR_NO_MORE_FILES) return Fail(WinError("read", path, err));
  std::sort(names.begin(), names.end());
  for (auto& n : names) n = Join(path, n);
  return names;
}

Result<std::string> ReadAppAlias(const std::string& path) {
  auto h = OpenHandle(path, FILE_READ_ATTRIBUTES, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
  if (!h) return Fail(h.error());
  // 16384 bytes is the largest reparse data buffer Windows allows.
  std::string data(16384, '\0');
  DWORD n = 0;
  if (!::DeviceIoControl(h->get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                         static_cast<DWORD>(data.size()), &n, nullptr)) {
    DWORD err = ::GetLastError();
    // A plain file fails here and gets its own error kind, so a caller can tell it apart from a
    // failed read.
    if (err == ERROR_NOT_A_REPARSE_POINT)
      return Fail(NotAnAppAlias(fmt::format("{} is no reparse point", path)));
    return Fail(WinError("read the reparse data of", path, err));
  }
  data.resize(n);
  return AppAliasPackage(data);
}

}  // namespace lv::file
