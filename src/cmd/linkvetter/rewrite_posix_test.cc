// The saved-report rewrite on a FIFO, which only POSIX systems make with a name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cmd/linkvetter/rewrite_test.h"

namespace lv::cmd {
namespace {

TEST_F(Rewrite, RefusesAFifo) {
  Bench b;
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(b.Run({"--from", fifo}), 3);
  EXPECT_EQ(b.out, "");
  EXPECT_EQ(b.err, "linkvetter: --from names " + fifo +
                       ", which is not a file, and reading it could wait for ever\n");
}

}  // namespace
}  // namespace lv::cmd
