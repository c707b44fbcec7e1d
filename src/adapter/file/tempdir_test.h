// A test fixture that gives each test a fresh folder under the temporary folder (/tmp unless TMPDIR
// says otherwise; the user's Temp folder on Windows) and removes it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace lv::file {

class TempDirTest : public testing::Test {
 protected:
  void SetUp() override {
    // create_directory is false for a name already taken: a fresh folder or a failed test.
    std::random_device random;
    auto dir = std::filesystem::temp_directory_path() / ("lv-files-" + std::to_string(random()));
    ASSERT_TRUE(std::filesystem::create_directory(dir)) << dir;
    dir_ = dir.string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes bytes to name inside the folder and gives its path.
  std::string Put(const std::string& name, const std::string& bytes) const {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }

  std::string dir_;
};

}  // namespace lv::file
