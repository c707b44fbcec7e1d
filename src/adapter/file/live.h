// The file guard's ports over this machine's own file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "adapter/file/ports.h"

namespace lv::file {

inline constexpr std::size_t kMaxEntries = 65536;

// Follows every link; ErrNotExist when nothing is there.
Result<std::string> ResolveLinks(const std::string& path);
// Opens a regular file for reading; anything else is NotRegular and never read.
Result<Reader> OpenRegular(const std::string& path);
// The folders, or the files (everything else), inside a folder, as joined paths in byte order.
Result<std::vector<std::string>> ListFolders(const std::string& path);
Result<std::vector<std::string>> ListFiles(const std::string& path);
// The listing under a given entry cap; the two above use kMaxEntries.
Result<std::vector<std::string>> ListEntries(const std::string& path, bool folders, std::size_t max_entries);

// The guarded live opener with a size cap: what a command uses to read a file it was given.
Source Open(std::int64_t limit);

}  // namespace lv::file
