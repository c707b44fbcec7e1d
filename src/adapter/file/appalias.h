// Reading the package an app execution alias belongs to out of its reparse data.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace lv::file {

// The reparse data of an app execution link: tag 0x8000001B, its length, version 3, then
// zero-ended UTF-16LE strings of which the first names the package. ErrNotAnAppAlias otherwise.
Result<std::string> AppAliasPackage(std::string_view data);

// ErrNotAnAppAlias, saying why.
Error NotAnAppAlias(const std::string& why);

// The live port: on Windows the reparse data of the path itself (never followed); a platform without
// app execution aliases refuses every path as one.
Result<std::string> ReadAppAlias(const std::string& path);

}  // namespace lv::file
