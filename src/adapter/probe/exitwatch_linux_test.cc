#include "adapter/probe/exitwatch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace lv::probe::detail {
namespace {

// A child that exits with 5 once its leash (a pipe it reads) is let go, and a watch on it, as the runner
// makes one where there is no pidfd.
class Watched : public testing::Test {
 protected:
  void SetUp() override {
    int leash[2], told[2];
    ASSERT_EQ(pipe2(leash, O_CLOEXEC), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      char c;
      close(leash[1]);
      _exit(read(leash[0], &c, 1) == 0 ? 5 : 6);
    }
    close(leash[0]);
    leash_ = leash[1];
    ASSERT_EQ(pipe2(told, O_CLOEXEC), 0);  // after the fork, so that only the watch holds its writing end
    watch_.Watch(pid_, told[0], told[1]);
  }
  void TearDown() override {
    if (leash_ >= 0) close(leash_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      watch_.Join();
      waitpid(pid_, nullptr, 0);
    }
  }

  // What poll finds on the watch's descriptor within the time.
  short Ready(int timeout_ms) {
    pollfd p{watch_.Fd(), POLLIN, 0};
    return poll(&p, 1, timeout_ms) == 1 ? p.revents : 0;
  }

  pid_t pid_ = -1;
  int leash_ = -1;
  ExitWatch watch_;
};

TEST_F(Watched, TellsOfTheExitAndLeavesTheChildToBeReaped) {
  EXPECT_EQ(Ready(0), 0);  // the child cannot exit while it is held
  close(leash_);
  leash_ = -1;
  EXPECT_NE(Ready(60000) & POLLHUP, 0);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT), 0);
  EXPECT_EQ(info.si_pid, pid_);  // still there to be reaped, with its exit code
  EXPECT_EQ(info.si_status, 5);
  watch_.Join();
  EXPECT_EQ(watch_.Fd(), -1);
}

TEST_F(Watched, AChildEndedByTheCallerLetsTheWatchBeJoined) {
  ASSERT_EQ(kill(pid_, SIGKILL), 0);
  watch_.Join();  // returns once the child is gone, with the leash still held
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  pid_ = -1;
  EXPECT_TRUE(WIFSIGNALED(status));
}

}  // namespace
}  // namespace lv::probe::detail
