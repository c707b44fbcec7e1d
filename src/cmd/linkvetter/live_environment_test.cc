#include <gtest/gtest.h>

#include "cmd/linkvetter/environment.h"

namespace lv::cmd {
namespace {

TEST(LiveEnvironment, EveryPortThisBuildHasIsPresent) {
  Environment env = LiveEnvironment();
  EXPECT_TRUE(env.stdout_ && env.stderr_ && env.capability && env.now && env.lookupEnv && env.writeFile &&
              env.openFile && env.stdin_ && env.nameservers && env.sources && env.exchange && env.system &&
              env.connect && env.shake && env.queryID && env.keys);
#if defined(_WIN32)
  EXPECT_EQ(env.platform.OS, "windows");
#else
  EXPECT_EQ(env.platform.OS, "linux");
#endif
  EXPECT_TRUE(env.privilege.Valid());
}

}  // namespace
}  // namespace lv::cmd
