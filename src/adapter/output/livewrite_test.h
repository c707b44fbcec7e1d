// A fresh folder per test, and what the live writer left in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/file/tempdir_test.h"
#include "adapter/output/write.h"

namespace lv::output {

class LiveWrite : public file::TempDirTest {
 protected:
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> Hidden() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      if (e.path().filename().string().starts_with(kTempPrefix)) out.push_back(e.path().string());
    }
    return out;
  }
};

}  // namespace lv::output
