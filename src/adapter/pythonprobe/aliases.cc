#include <filesystem>

#include "adapter/file/appalias.h"
#include "adapter/file/guard.h"
#include "adapter/file/live.h"
#include "adapter/pythonprobe/python.h"
#include "base/path.h"

namespace lv::pythonprobe {

// An alias is a reparse point that no ordinary open follows (Windows refuses to open one as a file), so
// whether it leads off this machine is the question of the folder that holds it; the alias's own
// reparse data is read where it is, never followed.
file::AppAlias LiveAliases() {
  file::Resolve folder_of = [](const std::string& path) -> Result<std::string> {
    const std::filesystem::path alias = PathOf(path);
    auto folder = file::ResolveLinks(TextOf(alias.parent_path()));
    if (!folder) return Fail(folder.error());
    return TextOf(PathOf(*folder) / alias.filename());
  };
  return file::GuardedAppAlias(folder_of, nullptr, file::ReadAppAlias);
}

}  // namespace lv::pythonprobe
