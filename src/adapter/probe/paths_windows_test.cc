#include <gtest/gtest.h>

#include "adapter/probe/fakefs_test.h"
#include "adapter/probe/paths.h"

namespace lv::probe {
namespace {

TEST(OnPath, HitsInPathOrderAndDistinctBinaries) {
  fake::Files fs;
  fs.content = {{"C:\\Tools\\bin\\curl.exe", "MZ"},
                {"c:\\windows\\system32\\curl.exe", "MZ"},
                {"C:\\opt\\empty\\curl.exe", ""}};
  // Either slash, a trailing one and a dot folder: each candidate comes back cleaned, with backslashes.
  auto hits =
      OnPath(fs.Source(), {"C:\\opt\\empty", "C:\\Tools\\.\\bin\\", "c:/windows/system32"}, {"curl.exe"});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].path, "C:\\Tools\\bin\\curl.exe");
  EXPECT_EQ(hits[1].path, "c:\\windows\\system32\\curl.exe");
  // File names ignore case here: two spellings of one real path are one binary.
  file::Resolve same_file = [](const std::string& p) -> Result<std::string> {
    return std::string(p.starts_with("C:") ? "C:\\Windows\\System32\\curl.exe"
                                           : "c:\\windows\\system32\\CURL.EXE");
  };
  EXPECT_EQ(
      Binaries(fs.Source(), same_file, {"C:\\Tools\\bin", "c:\\windows\\system32"}, {"curl.exe"}).size(), 1u);
  EXPECT_TRUE(SameOrInside("C:\\Program Files\\Java\\jdk-21\\", "c:\\program files\\java"));
  EXPECT_FALSE(SameOrInside("C:\\Program Files\\JavaX", "C:\\Program Files\\Java"));
}

TEST(OnPath, AnAppExecutionAliasIsAHitWithItsPackage) {
  fake::Files fs;
  const std::string apps = "C:\\Users\\u\\AppData\\Local\\Microsoft\\WindowsApps";
  fs.content = {{"C:\\Python312\\python.exe", "MZ"}};
  // An alias reads as nothing through the file source; the alias port names its package.
  file::AppAlias alias = [&](const std::string& path) -> Result<std::string> {
    if (path == apps + "\\python.exe")
      return std::string("PythonSoftwareFoundation.Python.3.12_qbz5n2kfra8p0");
    if (path == apps + "\\python3.exe") return std::string();
    return Fail("not an app execution alias");
  };
  auto hits = OnPathOrAliases(fs.Source(), {apps, "C:\\Python312"}, {"python.exe", "python3.exe"}, alias);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].path, apps + "\\python.exe");
  EXPECT_EQ(hits[0].name, "python.exe");
  EXPECT_EQ(hits[0].package, "PythonSoftwareFoundation.Python.3.12_qbz5n2kfra8p0");
  EXPECT_EQ(hits[1].path, "C:\\Python312\\python.exe");
  EXPECT_EQ(hits[1].package, "");
  EXPECT_EQ(OnPath(fs.Source(), {apps}, {"python.exe"}).size(), 0u);  // without the port an alias is no hit
}

}  // namespace
}  // namespace lv::probe
