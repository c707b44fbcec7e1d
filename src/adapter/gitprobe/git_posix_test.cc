// The probe on a Linux distribution: the bundle its packages install, named by the files a Linux
// system keeps. The rest of the probe's tests, in git_test.cc, run on every platform.
#include "adapter/gitprobe/git.h"

#include <gtest/gtest.h>

#include "adapter/gitprobe/world_test.h"

namespace lv::gitprobe {
namespace {

using fixture::World;
using probe::mint::Pem;

TEST(GitProbe, NothingNamedDefersToTheDistributionsBundle) {
  World w;
  w.fs.content = {{"/etc/os-release", "ID=debian\n"},
                  {"/etc/ssl/certs/ca-certificates.crt", Pem(w.root)},
                  {"/var/lib/dpkg/info/git.list", "/usr/bin/git\n"}};
  auto row = w.Row();
  ASSERT_TRUE(row.defers_to);
  EXPECT_EQ(row.defers_to->instance, "debian");
}

}  // namespace
}  // namespace lv::gitprobe
