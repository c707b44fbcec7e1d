#include <gtest/gtest.h>

#include "adapter/container/container.h"

namespace lv::container {
namespace {

// The live ports read what this process sees; what they answer depends on where the test runs.
TEST(LiveLinuxEvidence, ReadsTheProcessOwnSigns) {
  LinuxEvidence e = LiveLinuxEvidence();
  EXPECT_TRUE(e.exists("/proc/self"));
  EXPECT_FALSE(e.exists("/proc/self/no-such-file"));
  auto cgroup = e.read("/proc/self/cgroup");
  ASSERT_TRUE(cgroup) << cgroup.error().Text();
  EXPECT_NE(cgroup->find("::"), std::string::npos) << *cgroup;
  auto pid = e.read_link("/proc/self/ns/pid");
  ASSERT_TRUE(pid) << pid.error().Text();
  EXPECT_TRUE(pid->starts_with("pid:[")) << *pid;
  EXPECT_FALSE(e.read("/proc/self/no-such-file"));
  EXPECT_EQ(e.lookup_env("PATH").has_value(), std::getenv("PATH") != nullptr);
  Answer live = Live();
  EXPECT_TRUE(live.container.Valid());
  EXPECT_FALSE(live.detail.empty());
}

}  // namespace
}  // namespace lv::container
