/*
 * Writes a report through the Disk functions so that the target is only ever replaced whole. Look
 * refuses folders, pipes and devices before anything is created. create_temp then makes a file in
 * the target's folder, Fill restricts, writes, syncs and closes it, and rename moves it over the
 * target. Any failure after creation removes the temporary, and a failed removal is joined to the
 * original error as a second line. The one-argument overload runs the same steps on LiveDisk.
 */
#include "adapter/output/write.h"
#include "base/path.h"

#include <filesystem>

#include <fmt/format.h>

namespace lv::output {

namespace {

Result<> Refuse(Kind kind, const std::string& path) {
  if (kind == Kind::kFolder) {
    return Fail(fmt::format(
        "{} is a directory rather than a file, so there is no name to write the report under. Give a path including a file name, or use - to send the report to standard output",
        path));
  }
  if (kind == Kind::kPipe) {
    return Fail(fmt::format(
        "{} is a named pipe rather than a file, and a report is written under a temporary name and renamed into place, which cannot be done to a pipe. Use - to send the report to standard output, or give a path to a file",
        path));
  }
  if (kind == Kind::kDevice) {
    return Fail(fmt::format(
        "{} is a device rather than a file, and a report is written under a temporary name and renamed into place, which cannot be done to a device. Use - to send the report to standard output, or give a path to a file",
        path));
  }
  // kUnknown and kFile pass: a missing or unreadable target is left to the later steps to report.
  return {};
}

std::string FolderOf(const std::string& path) {
  auto parent = PathOf(path).parent_path();
  // A bare name such as r.json has an empty parent, so the temporary goes in "."; /r.json gives
  // "/".
  return parent.empty() ? "." : TextOf(parent);
}

// Restricts, writes, syncs and closes; the file is closed whatever fails.
Result<> Fill(TempFile& tmp, std::string_view bytes) {
  Result<> done = tmp.restrict();
  if (done) done = tmp.write(bytes);
  if (done) done = tmp.sync();
  // close runs even after an earlier failure so that the handle is not left open; the first
  // failure is the one reported.
  auto closed = tmp.close();
  if (!done) return done;
  return closed;
}

// The failure of a write, with the temporary file gone or, when it stays, a second line saying so.
Error CleanUp(const Disk& disk, const std::string& tmp, Error failure) {
  auto removed = disk.remove(tmp);
  if (removed) return failure;
  auto left = Wrapf(fmt::format("the temporary file {} could not be removed and is still there", tmp),
                    removed.error());
  return Error::Join({failure, left});
}

}  // namespace

Result<> WriteFile(const Disk& disk, const std::string& path, std::string_view bytes) {
  if (auto ok = Refuse(disk.look(path), path); !ok) return ok;
  // The temporary sits in the target's own folder, so the final rename only changes a name within
  // that folder.
  auto tmp = disk.create_temp(FolderOf(path), kTempPrefix);
  if (!tmp) return Fail(Wrapf(fmt::format("creating a temporary file beside {}", path), tmp.error()));
  if (auto filled = Fill(*tmp, bytes); !filled) {
    return Fail(CleanUp(disk, tmp->path, Wrapf(fmt::format("writing {}", path), filled.error())));
  }
  // Renaming only after Fill succeeded means the target never receives a partly written or
  // unsynced file.
  if (auto moved = disk.rename(tmp->path, path); !moved) {
    return Fail(CleanUp(disk, tmp->path,
                        Wrapf(fmt::format("moving the finished report to {}", path), moved.error())));
  }
  return {};
}

Result<> WriteFile(const std::string& path, std::string_view bytes) {
  return WriteFile(LiveDisk(), path, bytes);
}

}  // namespace lv::output
