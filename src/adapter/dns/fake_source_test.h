// A file source over texts in memory; a path it does not hold is not there.
#pragma once

#include <map>
#include <string>

#include "adapter/file/errors.h"
#include "adapter/file/ports.h"

namespace lv::dns {

inline file::Source FakeFiles(std::map<std::string, std::string> files) {
  return [files = std::move(files)](const std::string& path) -> Result<file::Reader> {
    auto it = files.find(path);
    if (it == files.end()) return Fail(file::SysError("open", path, ENOENT));
    return file::StringReader(it->second, 7);
  };
}

}  // namespace lv::dns
