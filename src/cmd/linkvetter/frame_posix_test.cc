#include "cmd/linkvetter/frame.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "cmd/linkvetter/captured_test.h"
#include "cmd/linkvetter/interrupt.h"

namespace lv::cmd {
namespace {

TEST(Frame, MetaSwitchAnsweredOnStdout) {
  Captured c;
  EXPECT_EQ(Guarded(Context::Background(), {"--version"}, c.env), 0);
  EXPECT_TRUE(c.out.starts_with("linkvetter: 0.3.0\n"));
  EXPECT_EQ(c.err, "");
}

TEST(Frame, FaultIsOneLineWithProgramPrefix) {
  Captured c;
  EXPECT_EQ(Guarded(Context::Background(), {"--format", "xml", "https://x"}, c.env), 2);
  EXPECT_EQ(c.err, "linkvetter: unknown format \"xml\". Accepted: terminal, json, md, html\n");
  EXPECT_EQ(c.out, "");
}

TEST(Frame, ComplaintsNeverShowCredentials) {
  Captured c;
  EXPECT_EQ(Guarded(Context::Background(), {"--from", "r.json", "https://alice:hunter2@example.org/"}, c.env), 3);
  EXPECT_EQ(c.err.find("hunter2"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("[redacted]@example.org"), std::string::npos) << c.err;

  Captured thrown;
  thrown.env.stdout_ = [](std::string_view) -> Result<void> {
    throw std::runtime_error("fetching http://bob:pw1@proxy.example/ failed");
  };
  EXPECT_EQ(Guarded(Context::Background(), {"--help"}, thrown.env), 1);
  EXPECT_EQ(thrown.err.find("pw1"), std::string::npos) << thrown.err;
}

// Targets refused at reading quote what they were given, and the quoted input is masked like the
// suggestion beside it: no scheme, "//" alone, a space in the user information, awkward passwords.
TEST(Frame, RefusedTargetsNeverShowTheirPassword) {
  const std::string_view targets[] = {
      "user:SECRETPW@10.0.0.1:8080",      "//user:SECRETPW@h.invalid/",        "https://us er:SECRETPW@h.invalid/",
      "user:SECRETPW@h.invalid",          "us er:SECRETPW@10.0.0.1:8080",      "https://u:p%40 \"SECRETPW@h.invalid/",
      "ftp://u:SECRETPW@files.invalid/",  "https://u:SECRETPW@h%20x.invalid/", "https://u:SECRETPW@::1/",
  };
  for (auto target : targets) {
    Captured c;
    EXPECT_EQ(Guarded(Context::Background(), {std::string(target)}, c.env), 2) << target << ": " << c.err;
    EXPECT_EQ(c.err.find("SECRETPW"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("[redacted]@"), std::string::npos) << c.err;
  }
  // Nor its user name, which once stood in the sentence as the name of a scheme.
  Captured named;
  EXPECT_EQ(Guarded(Context::Background(), {"SECRETUSER:pw@10.0.0.1:8080"}, named.env), 2);
  EXPECT_EQ(named.err.find("SECRETUSER"), std::string::npos) << named.err;
}

TEST(Frame, InternalFailureIsOneLineAndCodeOne) {
  Captured c;
  c.env.stdout_ = [](std::string_view) -> Result<void> { throw std::runtime_error("boom in a layer"); };
  EXPECT_EQ(Guarded(Context::Background(), {"--help"}, c.env), 1);
  EXPECT_EQ(c.err, "linkvetter: internal failure, no report was produced: boom in a layer\n");
}

TEST(Frame, StdoutWriteFailureIsIO) {
  Captured c;
  c.env.stdout_ = [](std::string_view) -> Result<void> { return Fail("Broken pipe"); };
  EXPECT_EQ(Guarded(Context::Background(), {"--help"}, c.env), 6);
}

TEST(Frame, ToolRouteNeverReachesTheSwitchParser) {
  Captured c;
  int code = Guarded(Context::Background(), {"tool", "--nonsense"}, c.env);
  EXPECT_NE(c.err.find("tool"), std::string::npos);
  EXPECT_EQ(c.err.find("not a switch"), std::string::npos);
  EXPECT_NE(code, 0);
}

// Runs fn in a forked child and returns its exit status and what it wrote to a pipe standing in
// for standard error.
std::pair<int, std::string> InChild(const std::function<void(int errFd)>& fn) {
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
  auto [code, err] = InChild([](int errFd) {
    StartInterruptWatcher([errFd](std::string_view s) { (void)!write(errFd, s.data(), s.size()); });
    auto [ctx, cancel] = Context::WithCancel(Context::Background());
    BindFirstInterrupt(cancel);
    kill(getpid(), SIGINT);
    if (!ctx.WaitFor(std::chrono::seconds(10))) _exit(98);  // the first interrupt must cancel
    (void)!write(errFd, "cancelled\n", 10);
    kill(getpid(), SIGINT);
    std::this_thread::sleep_for(std::chrono::seconds(10));  // the watcher ends the process first
  });
  EXPECT_EQ(code, 130);
  EXPECT_EQ(err, "cancelled\nlinkvetter: interrupted again, leaving at once - no report was produced\n");
}

}  // namespace
}  // namespace lv::cmd
