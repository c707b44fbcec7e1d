#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "cmd/linkvetter/environment.h"

namespace lv::cmd {
namespace {

// Puts fd in place of standard input for the life of the object.
struct StdinFrom {
  int saved;
  explicit StdinFrom(int fd) : saved(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
  ~StdinFrom() {
    dup2(saved, STDIN_FILENO);
    close(saved);
  }
};

TEST(LiveStdin, ReadsWhatIsPipedAndRefusesAConsole) {
  Environment env = LiveEnvironment();
  ASSERT_TRUE(env.stdin_reader);
  {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "{\"a\":1}", 7), 7);
    close(fds[1]);
    StdinFrom in(fds[0]);
    close(fds[0]);
    auto reader = env.stdin_reader();
    ASSERT_TRUE(reader) << reader.error().Text();
    auto all = file::ReadAll(*reader);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, "{\"a\":1}");
  }
  {
    int dev = open("/dev/null", O_RDONLY);  // a character device, as a console is
    ASSERT_GE(dev, 0);
    StdinFrom in(dev);
    close(dev);
    auto reader = env.stdin_reader();
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().Text(), "nothing is piped into standard input");
  }
}

}  // namespace
}  // namespace lv::cmd
