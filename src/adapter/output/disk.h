// The live disk's operations, one file per platform (disk_linux.cc, disk_windows.cc).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "adapter/output/write.h"

namespace lv::output::disk {

Kind Look(const std::string& path);
// A new file in folder named prefix and an unpredictable number (CreateTemp in disk.cc), from these:
Result<std::uint64_t> RandomNumber();
// path joined under folder with this platform's separator.
std::string Join(const std::string& folder, const std::string& name);
// One exclusive creation: the file, nothing when the name is taken, or the error.
Result<std::optional<TempFile>> CreateNew(const std::string& path);
// The error of a name still taken after every try.
Error Taken(const std::string& path);
Result<TempFile> CreateTemp(const std::string& folder, std::string_view prefix);
// Renames from onto to, replacing a file already there.
Result<> RenameOver(const std::string& from, const std::string& to);
Result<> Remove(const std::string& path);

}  // namespace lv::output::disk
