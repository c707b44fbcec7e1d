// A file system in memory for the probes' tests: files by path, folders listed by prefix.
#pragma once

#include <map>
#include <string>

#include "adapter/file/errors.h"
#include "adapter/file/reader.h"
#include "adapter/probe/files.h"

namespace lv::probe::fake {

struct Files {
  std::map<std::string, std::string> content;
  std::map<std::string, Error> failing;  // opening these fails with the error

  file::Source Source() const {
    return [this](const std::string& path) -> Result<file::Reader> {
      if (auto f = failing.find(path); f != failing.end()) return Fail(f->second);
      auto it = content.find(path);
      if (it == content.end()) return Fail(Error::Of(file::kErrNotExist, "open " + path + ": no such file"));
      return file::StringReader(it->second, 1000);
    };
  }
  Lister List() const {
    return [this](const std::string& dir, std::size_t max) -> Result<std::vector<std::string>> {
      std::vector<std::string> out;
      for (const auto& [path, _] : content) {
        if (path.starts_with(dir + "/") && path.find('/', dir.size() + 1) == std::string::npos)
          out.push_back(path);
        if (out.size() >= max) break;
      }
      if (out.empty()) return Fail(Error::Of(file::kErrNotExist, "list " + dir + ": no such folder"));
      return out;
    };
  }
};

}  // namespace lv::probe::fake
