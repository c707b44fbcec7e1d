#include <gtest/gtest.h>

#include <filesystem>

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
  EXPECT_TRUE(Hidden().empty());

  auto nowhere = WriteFile(dir_ + "\\missing\\r.json", "x");
  ASSERT_FALSE(nowhere.has_value());
  EXPECT_TRUE(
      nowhere.error().Text().starts_with("creating a temporary file beside " + dir_ + "\\missing\\r.json: "))
      << nowhere.error().Text();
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
  EXPECT_TRUE(fs::is_empty(dir_ + "\\reports"));
}

}  // namespace
}  // namespace lv::output
