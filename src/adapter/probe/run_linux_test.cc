/*
 * Runs the Linux runner through /bin/sh scripts. The child helpers supply flooding, silent,
 * lingering and tree-shaped children. The tests check whole small output, refusal of relative
 * paths, noticing an exit after the streams closed, a cleared signal state, descriptor inheritance
 * and Without.
 */
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "adapter/probe/child_test.h"
#include "adapter/probe/run.h"

namespace lv::probe {
namespace {

Result<Output> Sh(const Context& ctx, const std::string& script) {
  return probe::Run(ctx, "/bin/sh", {"-c", script});
}

}  // namespace

namespace child {

const Pace kPace{std::chrono::milliseconds(300), std::chrono::seconds(1), std::chrono::seconds(10)};

std::string Program() {
  return "/bin/sh";
}

Result<Output> Flood(const Context& ctx, std::size_t bytes) {
  // Writes the given bytes to standard output, then one line to standard error, and exits with 3.
  return Sh(ctx, "head -c " + std::to_string(bytes) + " /dev/zero; echo err >&2; exit 3");
}

Result<Output> Both(const Context& ctx) {
  return Sh(
      ctx,
      "dd if=/dev/zero bs=1000 count=300 status=none & dd if=/dev/zero bs=1000 count=300 status=none >&2; wait; printf end");
}

Result<Output> Silent(const Context& ctx) {
  return Sh(ctx, "exec sleep 300");
}

Result<Output> Linger(const Context& ctx) {
  // The background sleep inherits the output streams and holds them open after the shell exits.
  return Sh(ctx, "sleep 30 & exit 0");
}

Result<Output> Tree(const Context& ctx, const std::string& ids_file) {
  // The shell ignores TERM and records its child's id, then its own, in ids_file, so both can be
  // checked afterwards.
  return Sh(ctx, "trap '' TERM; sleep 60 & echo $! > " + ids_file + "; echo $$ >> " + ids_file + "; wait");
}

bool Running(unsigned long id) {
  FILE* f = fopen(("/proc/" + std::to_string(id) + "/stat").c_str(), "r");
  if (f == nullptr) return false;
  char state = 'X';
  // Skips the pid and the command name in parentheses to read the state letter. A zombie or dead
  // state, or a file that cannot be read, counts as not running.
  int got = fscanf(f, "%*d (%*[^)]) %c", &state);
  fclose(f);
  return got == 1 && state != 'Z' && state != 'X';
}

}  // namespace child

namespace {

TEST(Run, ASmallAnswerIsWhole) {
  auto small = Sh(Context(), "printf hello; cat");  // cat reads the null device
  ASSERT_TRUE(small);
  EXPECT_EQ(small->stdout_text, "hello");
  EXPECT_FALSE(small->truncated);
}

TEST(Run, RefusesARelativePathWithoutStartingAnything) {
  auto marker = testing::TempDir() + "/lv-run-marker";
  unlink(marker.c_str());
  // The marker staying absent shows that no shell started for the relative name.
  auto out = probe::Run(Context(), "sh", {"-c", "touch " + marker});
  ASSERT_FALSE(out);
  EXPECT_TRUE(Is(out.error(), kErrNotAbsolute));
  EXPECT_EQ(out.error().Text(), std::string(kErrNotAbsolute.text) + ": \"sh\"");
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
  EXPECT_FALSE(probe::Run(Context(), "/nonexistent/program", {}));
}

// A child that closed its streams long before it exits is still noticed when it does: only its exit
// is left to wake the wait.
TEST(Run, AnExitAfterTheStreamsClosedIsNoticed) {
  ScopedContext ctx{Context(), std::chrono::seconds(30)};
  auto out = Sh(ctx, "printf early; exec >&- 2>&-; sleep 0.3; exit 4");
  ctx.Cancel();
  ASSERT_TRUE(out) << out.error().Text();
  EXPECT_EQ(out->stdout_text, "early");
  EXPECT_EQ(out->exit_code, 4);
}

TEST(Run, TheChildStartsWithACleanSignalState) {
  // This process blocks SIGINT and ignores SIGPIPE, as the program does.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  auto old_pipe = signal(SIGPIPE, SIG_IGN);
  auto state = Sh(Context(), "grep -E '^Sig(Blk|Ign)' /proc/self/status");
  // SIGINT kills the shell only if the child's mask and disposition were cleared. Then nothing is
  // printed and the exit code is -1.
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
  // The name is given in lowercase, so this also checks that the match ignores case.
  auto out =
      Without({"lv_run_test_variable"})(Context(), "/bin/sh", {"-c", "echo ${LV_RUN_TEST_VARIABLE:-absent}"});
  unsetenv("LV_RUN_TEST_VARIABLE");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->stdout_text, "absent\n");
}

}  // namespace
}  // namespace lv::probe
