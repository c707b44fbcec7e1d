// The ports the file guard is built from, so its rules run against substitutes as well as the disk.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "adapter/file/reader.h"
#include "base/error.h"

namespace lv::file {

// path -> the path with every link followed; ErrNotExist when nothing is there.
using Resolve = std::function<Result<std::string>(const std::string& path)>;
// path -> an open byte source.
using Source = std::function<Result<Reader>(const std::string& path)>;
// folder -> the paths of some of its entries.
using List = std::function<Result<std::vector<std::string>>(const std::string& path)>;
// alias path -> the package the app execution alias belongs to.
using AppAlias = std::function<Result<std::string>(const std::string& path)>;
// Told of every access and whether it succeeded; optional.
using Record = std::function<void(const std::string& path, bool succeeded)>;

}  // namespace lv::file
