/*
 * Checks that the live environment fills every port of Environment, that its platform name matches
 * the system this test was compiled for, and that its privilege value is valid.
 */
#include <gtest/gtest.h>

#include "cmd/linkvetter/environment.h"

namespace lv::cmd {
namespace {

TEST(LiveEnvironment, EveryPortThisBuildHasIsPresent) {
  Environment env = LiveEnvironment();
  // One combined check: a single empty port fails it without naming which one.
  EXPECT_TRUE(env.stdout_sink && env.stderr_sink && env.capability && env.now && env.lookup_env &&
              env.write_file && env.open_file && env.stdin_reader && env.nameservers && env.sources &&
              env.exchange && env.system && env.connect && env.shake && env.query_id && env.keys);
#if defined(_WIN32)
  EXPECT_EQ(env.platform.os, "windows");
#else
  EXPECT_EQ(env.platform.os, "linux");
#endif
  EXPECT_TRUE(env.privilege.Valid());
}

}  // namespace
}  // namespace lv::cmd
