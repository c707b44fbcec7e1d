/*
 * Runs the live writer against real Windows folders. It checks that replacing a report and
 * creating an empty one leave no temporary, and that a missing folder fails at temporary creation.
 * It checks that narrow UTF-8 paths reach characters outside the ANSI code page, and that a folder
 * or the NUL device is refused before anything is created.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "adapter/output/livewrite_test.h"
#include "adapter/output/write.h"

namespace lv::output {
namespace {

namespace fs = std::filesystem;

TEST_F(LiveWrite, ReplacesAnExistingReport) {
  std::string target = dir_ + "\\r.json";
  Put("r.json", "old report");
  ASSERT_TRUE(WriteFile(target, "new report").has_value());
  EXPECT_EQ(Slurp(target), "new report");
  ASSERT_TRUE(WriteFile(dir_ + "\\fresh.md", "").has_value());
  EXPECT_TRUE(fs::is_regular_file(dir_ + "\\fresh.md"));
  // A successful write leaves nothing with the temporary prefix behind.
  EXPECT_TRUE(Hidden().empty());

  auto nowhere = WriteFile(dir_ + "\\missing\\r.json", "x");
  ASSERT_FALSE(nowhere.has_value());
  EXPECT_TRUE(
      nowhere.error().Text().starts_with("creating a temporary file beside " + dir_ + "\\missing\\r.json: "))
      << nowhere.error().Text();
}

// Paths are UTF-8 whatever the ANSI code page: the folder and the file keep characters beyond it.
TEST_F(LiveWrite, WritesUnderNamesBeyondTheCodePage) {
  const std::u8string folder = u8"pr\u00fcfung-\u65e5\u672c";
  ASSERT_TRUE(fs::create_directory(fs::path(dir_) / folder));
  // The folder and file name as narrow UTF-8 text; the literal is split because a hex escape would
  // otherwise run on into the hex-digit letters that follow it.
  const std::string target = dir_ +
                             "\\pr\xc3\xbc"
                             "fung-\xe6\x97\xa5\xe6\x9c\xac\\bericht-\xc3\xbc.json";
  auto written = WriteFile(target, "report");
  ASSERT_TRUE(written.has_value()) << written.error().Text();
  // Reading back through the wide std::filesystem path shows the file landed under the intended
  // characters.
  std::ifstream in(fs::path(dir_) / folder / u8"bericht-\u00fc.json", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "report");
}

TEST_F(LiveWrite, RefusesFoldersAndDevicesBeforeCreatingAnything) {
  fs::create_directory(dir_ + "\\reports");
  const struct {
    std::string path, starts;
  } cases[] = {
      {dir_ + "\\reports", dir_ + "\\reports is a directory rather than a file"},
      {"NUL", "NUL is a device rather than a file"},
  };
  for (const auto& c : cases) {
    auto got = WriteFile(c.path, "report");
    ASSERT_FALSE(got.has_value()) << c.path;
    EXPECT_TRUE(got.error().Text().starts_with(c.starts)) << got.error().Text();
  }
  EXPECT_TRUE(Hidden().empty());
  // The refused folder gained no file of any kind.
  EXPECT_TRUE(fs::is_empty(dir_ + "\\reports"));
}

}  // namespace
}  // namespace lv::output
