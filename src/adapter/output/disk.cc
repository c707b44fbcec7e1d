#include "adapter/output/disk.h"

namespace lv::output {

namespace disk {

// Exclusive creation makes a name taken meanwhile (or planted in advance) a retry, never a reuse.
Result<TempFile> CreateTemp(const std::string& folder, std::string_view prefix) {
  constexpr int kTries = 100;
  std::string path;
  for (int i = 0; i < kTries; ++i) {
    auto n = RandomNumber();
    if (!n) return Fail(n.error());
    path = Join(folder, std::string(prefix) + std::to_string(*n));
    auto made = CreateNew(path);
    if (!made) return Fail(made.error());
    if (*made) return std::move(**made);
  }
  return Fail(Taken(path));
}

}  // namespace disk

Disk LiveDisk() {
  return Disk{disk::Look, disk::CreateTemp, disk::RenameOver, disk::Remove};
}

}  // namespace lv::output
