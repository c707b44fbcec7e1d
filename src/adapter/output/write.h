// Writing a report file so that the target holds either the old report or the whole new one:
// the bytes go to a new file beside it, which is renamed into place once it is on the disk.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace lv::output {

inline constexpr std::string_view kTempPrefix = ".linkvetter-report-";

// What already stands at a target path. Unknown covers "nothing there" and "cannot be looked at".
enum class Kind { kUnknown, kFile, kFolder, kPipe, kDevice };

// A temporary file created for this write; close is called last and exactly once.
struct TempFile {
  std::string path;
  std::function<Result<>()> restrict;  // owner-only permission bits
  std::function<Result<>(std::string_view bytes)> write;
  std::function<Result<>()> sync;
  std::function<Result<>()> close;
};

// The file system as the writer needs it.
struct Disk {
  std::function<Kind(const std::string& path)> look;
  // A new file in folder whose name is prefix and an unpredictable number, created exclusively.
  std::function<Result<TempFile>(const std::string& folder, std::string_view prefix)> create_temp;
  std::function<Result<>(const std::string& from, const std::string& to)> rename;
  std::function<Result<>(const std::string& path)> remove;
};

Result<> WriteFile(const Disk& disk, const std::string& path, std::string_view bytes);

// The live writer: the writeFile port.
Disk LiveDisk();
Result<> WriteFile(const std::string& path, std::string_view bytes);

}  // namespace lv::output
