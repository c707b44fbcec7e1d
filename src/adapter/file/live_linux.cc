/*
 * Implements the live file ports on Linux. OpenTyped is the gate for both reading and listing: it
 * checks the type with stat, opens the path without blocking, then checks the type again on the
 * descriptor. OpenRegular wraps that descriptor in a Reader whose read retries after signals and
 * whose close closes it. ListEntries turns the descriptor into a DIR stream, counts entries
 * against a cap, and returns sorted joined paths. ResolveLinks leaves the whole resolution to
 * realpath.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "adapter/file/errors.h"
#include "adapter/file/guard.h"
#include "adapter/file/live.h"

namespace lv::file {

namespace {

// Opens path only when it is of the wanted type. The type is checked before the open, so a device
// is never opened, and again on the open descriptor, in case the path changed in between;
// O_NONBLOCK keeps the open itself from waiting on a pipe.
Result<int> OpenTyped(const std::string& path, mode_t want) {
  // A folder wanted for listing is refused with the listing wording ("is not a folder"), and
  // anything else with the reading wording.
  auto refuse = want == S_IFDIR ? NotRegular::OfListing : NotRegular::Of;
  struct stat st {};
  // stat follows links, so a link to /dev/zero is judged as the character device it reaches and
  // refused before any open.
  if (::stat(path.c_str(), &st) != 0) return Fail(SysError("stat", path, errno));
  if ((st.st_mode & S_IFMT) != want) return Fail(refuse(path, st.st_mode));
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Fail(SysError("open", path, errno));
  if (::fstat(fd, &st) != 0) {
    // errno is saved before close, because close may overwrite it.
    int err = errno;
    ::close(fd);
    return Fail(SysError("stat", path, err));
  }
  if ((st.st_mode & S_IFMT) != want) {
    ::close(fd);
    return Fail(refuse(path, st.st_mode));
  }
  return fd;
}

Result<std::size_t> ReadFd(int fd, const std::string& path, std::span<char> buf) {
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    // A read of zero bytes passes through unchanged; the Reader takes it as the end.
    if (n >= 0) return static_cast<std::size_t>(n);
    // A read interrupted by a signal is retried instead of being reported as a failure.
    if (errno != EINTR) return Fail(SysError("read", path, errno));
  }
}

struct CloseDir {
  void operator()(DIR* d) const { ::closedir(d); }
};

std::string Join(const std::string& dir, const std::string& name) {
  return dir.ends_with('/') ? dir + name : dir + "/" + name;
}

bool IsFolder(DIR* d, const dirent* e) {
  // When the entry carries a type, a link reports DT_LNK and so counts with the files, not the
  // folders.
  if (e->d_type != DT_UNKNOWN) return e->d_type == DT_DIR;
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW keeps this fallback the same as the d_type case: a link to a folder is not
  // taken as a folder.
  return ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Result<std::string> ResolveLinks(const std::string& path) {
  // With a null buffer realpath allocates the result, which is released with free once it has been
  // copied.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return Fail(SysError("resolve", path, errno));
  std::string out(resolved);
  std::free(resolved);
  return out;
}

Result<Reader> OpenRegular(const std::string& path) {
  auto fd = OpenTyped(path, S_IFREG);
  if (!fd) return Fail(fd.error());
  int f = *fd;
  return Reader([f, path](std::span<char> buf) { return ReadFd(f, path, buf); }, [f] { ::close(f); });
}

Result<std::vector<std::string>> ListEntries(const std::string& path, bool folders, std::size_t max_entries) {
  auto fd = OpenTyped(path, S_IFDIR);
  if (!fd) return Fail(fd.error());
  // From here the DIR owns the descriptor and closedir closes it; if fdopendir fails it owns
  // nothing, so the descriptor is closed by hand.
  std::unique_ptr<DIR, CloseDir> dir(::fdopendir(*fd));
  if (!dir) {
    int err = errno;
    ::close(*fd);
    return Fail(SysError("open", path, err));
  }
  std::vector<std::string> names;
  std::size_t seen = 0;
  for (;;) {
    // readdir returns null both at the end and on an error, so errno is cleared first to tell the
    // two apart.
    errno = 0;
    const dirent* e = ::readdir(dir.get());
    if (!e) {
      if (errno != 0) return Fail(SysError("read", path, errno));
      break;
    }
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    // The count leaves out . and .. and includes entries that are filtered away, so a cap of 6
    // accepts a folder holding exactly six entries of any kind.
    if (++seen > max_entries)
      return Fail(fmt::format("{} holds more than {} entries, so it was not listed", path, max_entries));
    if (IsFolder(dir.get(), e) == folders) names.emplace_back(name);
  }
  // Names are sorted by byte before the folder is prefixed, so "Z.pem" comes before "a.pem".
  std::sort(names.begin(), names.end());
  for (auto& n : names) n = Join(path, n);
  return names;
}

}  // namespace lv::file
