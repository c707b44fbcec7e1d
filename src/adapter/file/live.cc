/*
 * Binds the two folder listings to the kMaxEntries cap and builds the live opener from
 * ResolveLinks and OpenRegular through Guarded, with the caller's size limit.
 */
#include "adapter/file/live.h"

#include "adapter/file/guard.h"

namespace lv::file {

Result<std::vector<std::string>> ListFolders(const std::string& path) {
  return ListEntries(path, true, kMaxEntries);
}
Result<std::vector<std::string>> ListFiles(const std::string& path) {
  return ListEntries(path, false, kMaxEntries);
}

Source Open(std::int64_t limit) {
  return Guarded(nullptr, ResolveLinks, OpenRegular, limit);
}

}  // namespace lv::file
