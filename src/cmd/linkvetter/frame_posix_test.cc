#include "cmd/linkvetter/frame.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "cmd/linkvetter/captured_test.h"
#include "cmd/linkvetter/interrupt.h"

namespace lv::cmd {
namespace {

// Runs fn in a forked child and returns its exit status and what it wrote to a pipe standing in
// for standard error.
std::pair<int, std::string> InChild(const std::function<void(int err_fd)>& fn) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    fn(fds[1]);
    _exit(99);
  }
  close(fds[1]);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, got};
}

TEST(Interrupt, FirstCancelsSecondLeavesAtOnce) {
  auto [code, err] = InChild([](int err_fd) {
    StartInterruptWatcher([err_fd](std::string_view s) { (void)!write(err_fd, s.data(), s.size()); });
    ScopedContext ctx{Context()};
    BindFirstInterrupt([&ctx] { ctx.Cancel(); });
    kill(getpid(), SIGINT);
    if (!ctx.WaitFor(std::chrono::seconds(10))) _exit(98);  // the first interrupt must cancel
    (void)!write(err_fd, "cancelled\n", 10);
    kill(getpid(), SIGINT);
    std::this_thread::sleep_for(std::chrono::seconds(10));  // the watcher ends the process first
  });
  EXPECT_EQ(code, 130);
  EXPECT_EQ(err, "cancelled\nlinkvetter: interrupted again, leaving at once - no report was produced\n");
}

}  // namespace
}  // namespace lv::cmd
