// Finding a runtime's executables on PATH and telling what processor they are built for.
#pragma once

#include <string>
#include <vector>

#include "adapter/file/ports.h"

namespace lv::probe {

// A found executable; Package names the package behind an app execution alias (empty otherwise).
struct Hit {
  std::string path;
  std::string name;
  std::string package;
};

// The hits for the names in the PATH directories, directory by directory, name by name: a candidate
// is a hit when it opens and yields at least one byte.
std::vector<Hit> OnPath(const file::Source& open, const std::vector<std::string>& path_dirs,
                        const std::vector<std::string>& names);
// The same, with an alias resolver for candidates that do not read as files.
std::vector<Hit> OnPathOrAliases(const file::Source& open, const std::vector<std::string>& path_dirs,
                                 const std::vector<std::string>& names, const file::AppAlias& alias);
// The distinct executables: the first hit per identity (its real path).
std::vector<Hit> Binaries(const file::Source& open, const file::Resolve& resolve,
                          const std::vector<std::string>& path_dirs, const std::vector<std::string>& names);

// "x86", "x64", "arm64", or empty, from the ELF, PE or Mach-O header.
std::string Architecture(const file::Source& open, const std::string& path);

std::string PathKey(const std::string& path);
std::string Resolved(const file::Resolve& resolve, const std::string& path);
std::string IdentityKey(const file::Resolve& resolve, const std::string& path);
bool SameOrInside(const std::string& dir, const std::string& root);

}  // namespace lv::probe
