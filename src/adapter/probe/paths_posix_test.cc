/*
 * Checks that an empty file is skipped, that a trailing separator and the doubled slash it
 * produces are cleaned away, that hits keep PATH order, that one resolved file counts once, and
 * that a shared prefix is not containment.
 */
#include <gtest/gtest.h>

#include "adapter/probe/fakefs_test.h"
#include "adapter/probe/paths.h"

namespace lv::probe {
namespace {

TEST(OnPath, HitsInPathOrderAndDistinctBinaries) {
  fake::Files fs;
  fs.content = {{"/usr/bin/curl", "ELF"}, {"/usr/local/bin/curl", "ELF"}, {"/opt/empty/curl", ""}};
  auto hits = OnPath(fs.Source(), {"/opt/empty", "/usr/local/bin/", "/usr/bin"}, {"curl", "curl.exe"});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].path, "/usr/local/bin/curl");
  EXPECT_EQ(hits[1].path, "/usr/bin/curl");
  file::Resolve same_file = [](const std::string&) -> Result<std::string> {
    return std::string("/usr/bin/curl");
  };
  EXPECT_EQ(Binaries(fs.Source(), same_file, {"/usr/local/bin", "/usr/bin"}, {"curl"}).size(), 1u);
  EXPECT_TRUE(SameOrInside("/usr/lib/jvm/17/", "/usr/lib/jvm"));
  EXPECT_FALSE(SameOrInside("/usr/lib/jvmx", "/usr/lib/jvm"));
}

}  // namespace
}  // namespace lv::probe
