#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "adapter/probe/run.h"

namespace lv::probe {
namespace {

Result<Output> sh(const Context& ctx, const std::string& script) {
  return probe::Run(ctx, "/bin/sh", {"-c", script});
}

// Running, and not only a zombie nobody has reaped yet.
bool alive(pid_t pid) {
  FILE* f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (f == nullptr) return false;
  char state = 'X';
  int got = fscanf(f, "%*d (%*[^)]) %c", &state);
  fclose(f);
  return got == 1 && state != 'Z' && state != 'X';
}

TEST(Run, KeepsTheFirstMebibyteOfEachStream) {
  auto out = sh(Context::Background(), "head -c 3145728 /dev/zero; echo err >&2; exit 3");
  ASSERT_TRUE(out) << out.error().Text();
  EXPECT_EQ(out->Stdout.size(), OutputLimit);
  EXPECT_TRUE(out->Truncated);
  EXPECT_EQ(out->Stderr, "err\n");
  EXPECT_EQ(out->ExitCode, 3);                                  // a non-zero exit is an answer, not an error
  auto small = sh(Context::Background(), "printf hello; cat");  // cat reads the null device
  ASSERT_TRUE(small);
  EXPECT_EQ(small->Stdout, "hello");
  EXPECT_FALSE(small->Truncated);
}

TEST(Run, DrainsBothStreamsWhileTheChildWritesToBoth) {
  // Each stream gets several pipe buffers' worth at the same time, as keytool's listing and its warnings
  // do: a runner that read one stream to its end before the other would leave the child blocked on a
  // full pipe until the deadline.
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), std::chrono::seconds(60));
  auto out = sh(ctx,
                "dd if=/dev/zero bs=1000 count=300 status=none & "
                "dd if=/dev/zero bs=1000 count=300 status=none >&2; wait; printf end");
  cancel();
  ASSERT_TRUE(out) << out.error().Text();
  EXPECT_EQ(out->Stdout.size(), 300003u);
  EXPECT_TRUE(out->Stdout.ends_with("end"));
  EXPECT_EQ(out->Stderr.size(), 300000u);
  EXPECT_FALSE(out->Truncated);
  EXPECT_EQ(out->ExitCode, 0);
}

TEST(Run, RefusesARelativePathWithoutStartingAnything) {
  auto marker = testing::TempDir() + "/lv-run-marker";
  unlink(marker.c_str());
  auto out = probe::Run(Context::Background(), "sh", {"-c", "touch " + marker});
  ASSERT_FALSE(out);
  EXPECT_TRUE(Is(out.error(), ErrNotAbsolute));
  EXPECT_EQ(out.error().Text(), std::string(ErrNotAbsolute.text) + ": \"sh\"");
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
  EXPECT_FALSE(probe::Run(Context::Background(), "/nonexistent/program", {}));
}

TEST(Run, EndsTheChildAndItsGrandchildAtTheDeadline) {
  auto pids = testing::TempDir() + "/lv-run-pids";
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), std::chrono::milliseconds(300));
  // The child ignores SIGTERM and its grandchild runs in the background, both writing their ids.
  auto out = sh(ctx, "trap '' TERM; sleep 60 & echo $! > " + pids + "; echo $$ >> " + pids + "; wait");
  cancel();
  ASSERT_FALSE(out);
  EXPECT_TRUE(Is(out.error(), ErrDeadlineExceeded));
  EXPECT_TRUE(out.error().Text().starts_with("/bin/sh was stopped before it answered: "))
      << out.error().Text();
  FILE* f = fopen(pids.c_str(), "r");
  ASSERT_NE(f, nullptr);
  int a = 0, b = 0;
  ASSERT_EQ(fscanf(f, "%d %d", &a, &b), 2);
  fclose(f);
  for (int i = 0; i < 100 && (alive(a) || alive(b)); ++i) usleep(10000);
  EXPECT_FALSE(alive(a));
  EXPECT_FALSE(alive(b));
}

TEST(Run, AChildLeavingItsOutputOpenIsAnError) {
  auto started = std::chrono::steady_clock::now();
  auto out = sh(Context::Background(), "sleep 30 & exit 0");
  ASSERT_FALSE(out);
  EXPECT_EQ(
      out.error().Text(),
      "/bin/sh left its output open after it was gone, and this program waited 2s for it: the streams were "
      "still open");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(Run, TheChildStartsWithACleanSignalState) {
  // This process blocks SIGINT and ignores SIGPIPE, as the program does.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  auto oldPipe = signal(SIGPIPE, SIG_IGN);
  auto state = sh(Context::Background(), "grep -E '^Sig(Blk|Ign)' /proc/self/status");
  auto interrupted = sh(Context::Background(), "kill -INT $$; echo survived");
  signal(SIGPIPE, oldPipe);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->Stdout, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
  ASSERT_TRUE(interrupted);
  EXPECT_EQ(interrupted->Stdout, "");
  EXPECT_EQ(interrupted->ExitCode, -1);
}

TEST(Run, NoDescriptorBeyondTheThreeStreamsIsInherited) {
  auto out = sh(Context::Background(), "ls /proc/self/fd");
  ASSERT_TRUE(out);
  // 0, 1, 2 and the one ls opens to read the folder.
  EXPECT_EQ(out->Stdout, "0\n1\n2\n3\n");
}

TEST(Without, TheChildDoesNotSeeTheNamedVariable) {
  setenv("LV_RUN_TEST_VARIABLE", "present", 1);
  auto out = Without({"lv_run_test_variable"})(Context::Background(), "/bin/sh",
                                               {"-c", "echo ${LV_RUN_TEST_VARIABLE:-absent}"});
  unsetenv("LV_RUN_TEST_VARIABLE");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Stdout, "absent\n");
}

}  // namespace
}  // namespace lv::probe
