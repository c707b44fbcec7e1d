/*
 * Linux versions of the disk operations. Look classifies a path with stat, and RandomNumber reads
 * getrandom. CreateNew opens a file exclusively and wraps it as a TempFile whose closures share
 * one descriptor. RenameOver and Remove call rename and unlink. Every failure becomes a SysError
 * naming the operation and the path.
 */
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "adapter/file/errors.h"
#include "adapter/output/disk.h"

namespace lv::output::disk {

using file::SysError;

Kind Look(const std::string& path) {
  struct stat st {};
  // Any stat failure, including a path that does not exist, is reported as kUnknown.
  if (::stat(path.c_str(), &st) != 0) return Kind::kUnknown;
  if (S_ISDIR(st.st_mode)) return Kind::kFolder;
  if (S_ISREG(st.st_mode)) return Kind::kFile;
  // Pipes, devices and sockets: none can be renamed over and keep doing what they did.
  if (S_ISFIFO(st.st_mode)) return Kind::kPipe;
  // Character and block devices, sockets and any other non-regular kind all land here.
  return Kind::kDevice;
}

Result<std::uint64_t> RandomNumber() {
  std::uint64_t n = 0;
  for (;;) {
    // Loops on EINTR and on a short read until all eight bytes are filled.
    ssize_t got = ::getrandom(&n, sizeof n, 0);
    if (got == static_cast<ssize_t>(sizeof n)) return n;
    if (got < 0 && errno != EINTR) return Fail(SysError("getrandom", "", errno));
  }
}

namespace {

// The descriptor is shared by the members of one TempFile and closed once, at close or when the
// last member goes away.
using Handle = std::shared_ptr<int>;

// The deleter closes only a descriptor that is still non-negative, so after an explicit close has
// set it to -1 it is not closed again.
Handle Own(int fd) {
  return Handle(new int(fd), [](int* p) {
    if (*p >= 0) ::close(*p);
    delete p;
  });
}

Result<> WriteAll(int fd, const std::string& path, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // An interrupted write is retried, and a partial write advances past the bytes already
    // written.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(SysError("write", path, errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

TempFile MakeTempFile(int fd, std::string path) {
  Handle h = Own(fd);
  auto check = [path](const char* op, int rc) -> Result<> {
    if (rc != 0) return Fail(SysError(op, path, errno));
    return {};
  };
  // The close member swaps -1 into the shared handle before closing, which keeps the deleter from
  // closing the same number later.
  return TempFile{
      path,
      [h, check] { return check("chmod", ::fchmod(*h, 0600)); },
      [h, path](std::string_view bytes) { return WriteAll(*h, path, bytes); },
      [h, check] { return check("sync", ::fsync(*h)); },
      [h, check] { return check("close", ::close(std::exchange(*h, -1))); },
  };
}

}  // namespace

std::string Join(const std::string& folder, const std::string& name) {
  return folder + (folder.ends_with('/') ? "" : "/") + name;
}

Result<std::optional<TempFile>> CreateNew(const std::string& path) {
  // O_EXCL makes an existing name fail with EEXIST instead of being opened; that is returned as
  // nullopt so CreateTemp can try another name.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) return MakeTempFile(fd, path);
  if (errno != EEXIST) return Fail(SysError("open", path, errno));
  return std::nullopt;
}

Error Taken(const std::string& path) {
  // Reported as if open had failed with EEXIST, matching a taken name on the last try.
  return SysError("open", path, EEXIST);
}

Result<> RenameOver(const std::string& from, const std::string& to) {
  // The error names both paths, separated by a space.
  if (::rename(from.c_str(), to.c_str()) != 0) return Fail(SysError("rename", from + " " + to, errno));
  return {};
}

Result<> Remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return Fail(SysError("remove", path, errno));
  return {};
}

}  // namespace lv::output::disk
