#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "adapter/probe/run.h"

namespace lv::probe {
namespace {

Result<Output> Sh(const Context& ctx, const std::string& script) {
  return probe::Run(ctx, "/bin/sh", {"-c", script});
}

// Running, and not only a zombie nobody has reaped yet.
bool Alive(pid_t pid) {
  FILE* f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (f == nullptr) return false;
  char state = 'X';
  int got = fscanf(f, "%*d (%*[^)]) %c", &state);
  fclose(f);
  return got == 1 && state != 'Z' && state != 'X';
}

TEST(Run, KeepsTheFirstMebibyteOfEachStream) {
  auto out = Sh(Context(), "head -c 3145728 /dev/zero; echo err >&2; exit 3");
  ASSERT_TRUE(out) << out.error().Text();
  EXPECT_EQ(out->stdout_text.size(), kOutputLimit);
  EXPECT_TRUE(out->truncated);
  EXPECT_EQ(out->stderr_text, "err\n");
  EXPECT_EQ(out->exit_code, 3);                     // a non-zero exit is an answer, not an error
  auto small = Sh(Context(), "printf hello; cat");  // cat reads the null device
  ASSERT_TRUE(small);
  EXPECT_EQ(small->stdout_text, "hello");
  EXPECT_FALSE(small->truncated);
}

TEST(Run, DrainsBothStreamsWhileTheChildWritesToBoth) {
  // Each stream gets several pipe buffers' worth at the same time, as keytool's listing and its warnings
  // do: a runner that read one stream to its end before the other would leave the child blocked on a
  // full pipe until the deadline.
  ScopedContext ctx{Context(), std::chrono::seconds(60)};
  auto out = Sh(
      ctx,
      "dd if=/dev/zero bs=1000 count=300 status=none & dd if=/dev/zero bs=1000 count=300 status=none >&2; wait; printf end");
  ctx.Cancel();
  ASSERT_TRUE(out) << out.error().Text();
  EXPECT_EQ(out->stdout_text.size(), 300003u);
  EXPECT_TRUE(out->stdout_text.ends_with("end"));
  EXPECT_EQ(out->stderr_text.size(), 300000u);
  EXPECT_FALSE(out->truncated);
  EXPECT_EQ(out->exit_code, 0);
}

TEST(Run, RefusesARelativePathWithoutStartingAnything) {
  auto marker = testing::TempDir() + "/lv-run-marker";
  unlink(marker.c_str());
  auto out = probe::Run(Context(), "sh", {"-c", "touch " + marker});
  ASSERT_FALSE(out);
  EXPECT_TRUE(Is(out.error(), kErrNotAbsolute));
  EXPECT_EQ(out.error().Text(), std::string(kErrNotAbsolute.text) + ": \"sh\"");
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
  EXPECT_FALSE(probe::Run(Context(), "/nonexistent/program", {}));
}

TEST(Run, EndsTheChildAndItsGrandchildAtTheDeadline) {
  auto pids = testing::TempDir() + "/lv-run-pids";
  ScopedContext ctx{Context(), std::chrono::milliseconds(300)};
  // The child ignores SIGTERM and its grandchild runs in the background, both writing their ids.
  auto out = Sh(ctx, "trap '' TERM; sleep 60 & echo $! > " + pids + "; echo $$ >> " + pids + "; wait");
  ctx.Cancel();
  ASSERT_FALSE(out);
  EXPECT_TRUE(Is(out.error(), kErrTimeout));
  EXPECT_TRUE(out.error().Text().starts_with("/bin/sh was stopped before it answered: "))
      << out.error().Text();
  FILE* f = fopen(pids.c_str(), "r");
  ASSERT_NE(f, nullptr);
  int a = 0, b = 0;
  ASSERT_EQ(fscanf(f, "%d %d", &a, &b), 2);
  fclose(f);
  for (int i = 0; i < 100 && (Alive(a) || Alive(b)); ++i) usleep(10000);
  EXPECT_FALSE(Alive(a));
  EXPECT_FALSE(Alive(b));
}

TEST(Run, AChildLeavingItsOutputOpenIsAnError) {
  auto started = std::chrono::steady_clock::now();
  auto out = Sh(Context(), "sleep 30 & exit 0");
  ASSERT_FALSE(out);
  EXPECT_EQ(
      out.error().Text(),
      "/bin/sh left its output open after it was gone, and this program waited 2s for it: the streams were still open");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(Run, TheChildStartsWithACleanSignalState) {
  // This process blocks SIGINT and ignores SIGPIPE, as the program does.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  auto old_pipe = signal(SIGPIPE, SIG_IGN);
  auto state = Sh(Context(), "grep -E '^Sig(Blk|Ign)' /proc/self/status");
  auto interrupted = Sh(Context(), "kill -INT $$; echo survived");
  signal(SIGPIPE, old_pipe);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->stdout_text, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
  ASSERT_TRUE(interrupted);
  EXPECT_EQ(interrupted->stdout_text, "");
  EXPECT_EQ(interrupted->exit_code, -1);
}

TEST(Run, NoDescriptorBeyondTheThreeStreamsIsInherited) {
  auto out = Sh(Context(), "ls /proc/self/fd");
  ASSERT_TRUE(out);
  // 0, 1, 2 and the one ls opens to read the folder.
  EXPECT_EQ(out->stdout_text, "0\n1\n2\n3\n");
}

TEST(Without, TheChildDoesNotSeeTheNamedVariable) {
  setenv("LV_RUN_TEST_VARIABLE", "present", 1);
  auto out =
      Without({"lv_run_test_variable"})(Context(), "/bin/sh", {"-c", "echo ${LV_RUN_TEST_VARIABLE:-absent}"});
  unsetenv("LV_RUN_TEST_VARIABLE");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->stdout_text, "absent\n");
}

}  // namespace
}  // namespace lv::probe
