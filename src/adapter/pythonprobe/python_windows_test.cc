// The probe over this machine's own files: target files, launchers and a virtual environment on disk,
// through the live guarded opener, link resolver and alias reader; only the interpreter is a stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "adapter/file/live.h"
#include "adapter/file/tempdir_test.h"
#include "adapter/pythonprobe/python.h"
#include "adapter/pythonprobe/zip_test.h"

namespace lv::pythonprobe {
namespace {

class PythonProbeOnDisk : public file::TempDirTest {
 protected:
  // Writes bytes at a path below the folder, given with backslashes, and gives the whole path.
  std::string Write(const std::string& name, const std::string& bytes) {
    auto path = std::filesystem::path(dir_) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path.string();
  }
  std::string At(const std::string& name) { return (std::filesystem::path(dir_) / name).string(); }
};

TEST_F(PythonProbeOnDisk, TargetFilesLaunchersAndEnvironments) {
  auto base = Write("py\\python.exe", "MZ");
  Write("a\\python.exe", "MZ");
  Write("a\\python.exe.__target__", "  " + base + "\r\n");
  Write("a\\pip.exe", zip::Launcher("#!\"" + base + "\" -E\r\n"));
  // A virtual environment's interpreter is its own, though it is a copy of the base one.
  auto venv = Write("venv\\Scripts\\python3.exe", "MZ");
  Write("venv\\pyvenv.cfg", "home = " + At("py") + "\r\n");
  std::vector<std::string> asked;
  Ports ports;
  ports.source = file::Open(8 << 20);
  ports.resolve = file::ResolveLinks;
  ports.alias = LiveAliases();
  ports.files = [](const std::string& dir, std::size_t max) { return file::ListEntries(dir, false, max); };
  ports.run = [&](const Context&, const std::string& exe,
                  const std::vector<std::string>&) -> Result<probe::Output> {
    asked.push_back(exe);
    return probe::Output{R"({"version":"3.12.1","flags":32768,"openssl":[3,0,13],"der":[]})", "", 0, false};
  };
  ports.platform = "windows";
  ports.path_dirs = {At("a"), At("venv\\Scripts"), At("missing")};
  ports.clock = [] { return std::chrono::system_clock::now(); };
  auto rows = Probe(ports)(Context(), {});
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].instance, base);
  EXPECT_EQ(*(*rows)[0].selected_by, (std::vector<std::string>{"PATH", "python", "pip"}));
  EXPECT_EQ((*rows)[1].instance, venv);
  EXPECT_EQ(*(*rows)[1].selected_by, (std::vector<std::string>{"PATH", "python3"}));
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(PythonProbeOnDisk, AFileIsNoAlias) {
  auto alias = LiveAliases();
  EXPECT_FALSE(alias(Write("python.exe", "MZ")));
  EXPECT_FALSE(alias(At("nothing.exe")));
}

}  // namespace
}  // namespace lv::pythonprobe
