#include "adapter/probe/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "adapter/probe/child_test.h"

namespace lv::probe {
namespace {

TEST(Without, DropsNamedVariablesWhateverTheirCase) {
  std::vector<std::string> env{"PATH=/bin", "Http_Proxy=x", "=C:=C:\\", "A==b", "NOEQUALS"};
  EXPECT_EQ(EnvironmentWithout(env, {"HTTP_PROXY", "=C:", "A"}),
            (std::vector<std::string>{"PATH=/bin", "NOEQUALS"}));
}

// The children below are each platform's own (child_test.h); what the runner makes of them is the same.

TEST(Run, KeepsTheFirstMebibyteOfEachStream) {
  auto out = child::Flood(Context(), 3 << 20);
  ASSERT_TRUE(out) << out.error().Text();
  EXPECT_EQ(out->stdout_text.size(), kOutputLimit);
  EXPECT_TRUE(out->truncated);
  EXPECT_EQ(out->stderr_text, "err\n");
  EXPECT_EQ(out->exit_code, 3);  // a non-zero exit is an answer, not an error
}

// What the child wrote just before it exited is still in the pipes when the exit is seen; it is read all
// the same, at the sizes around a pipe's room and a read's.
TEST(Run, EveryByteWrittenBeforeTheExitIsRead) {
  for (std::size_t bytes : {0u, 1u, 65535u, 65536u, 65537u, 200000u, 1048576u}) {
    auto out = child::Flood(Context(), bytes);
    ASSERT_TRUE(out) << bytes << ": " << out.error().Text();
    EXPECT_EQ(out->stdout_text.size(), bytes);
    EXPECT_EQ(out->stderr_text, "err\n") << bytes;
    EXPECT_FALSE(out->truncated) << bytes;
    EXPECT_EQ(out->exit_code, 3) << bytes;
  }
}

TEST(Run, DrainsBothStreamsWhileTheChildWritesToBoth) {
  // Each stream gets several pipe buffers' worth at the same time, as keytool's listing and its warnings
  // do: a runner that read one stream to its end before the other would leave the child blocked on a
  // full pipe until the deadline.
  ScopedContext ctx{Context(), std::chrono::seconds(60)};
  auto out = child::Both(ctx);
  ctx.Cancel();
  ASSERT_TRUE(out) << out.error().Text();
  EXPECT_EQ(out->stdout_text.size(), 300003u);
  EXPECT_TRUE(out->stdout_text.ends_with("end"));
  EXPECT_EQ(out->stderr_text.size(), 300000u);
  EXPECT_FALSE(out->truncated);
  EXPECT_EQ(out->exit_code, 0);
}

TEST(Run, EndsTheChildAndItsGrandchildAtTheDeadline) {
  auto ids = testing::TempDir() + "lv-run-tree-ids";
  std::filesystem::remove(ids);
  ScopedContext ctx{Context(), child::kPace.tree_deadline};
  auto out = child::Tree(ctx, ids);
  ctx.Cancel();
  ASSERT_FALSE(out);
  EXPECT_TRUE(Is(out.error(), kErrTimeout));
  EXPECT_TRUE(out.error().Text().starts_with(child::Program() + " was stopped before it answered: "))
      << out.error().Text();
  unsigned long grandchild = 0, own = 0;
  FILE* f = std::fopen(ids.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fscanf(f, "%lu %lu", &grandchild, &own), 2);
  std::fclose(f);
  std::filesystem::remove(ids);
  // The processes are ended, not waited for: they take a moment to go.
  auto until = std::chrono::steady_clock::now() + child::kPace.tree_gone;
  while ((child::Running(grandchild) || child::Running(own)) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(child::Running(own));
  EXPECT_FALSE(child::Running(grandchild));
}

// A child that writes nothing and never exits, without a deadline, is ended as soon as the run is
// cancelled.
TEST(Run, ACancelledRunEndsASilentChildAtOnce) {
  ScopedContext ctx{Context()};
  std::jthread canceller([&ctx] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the interrupt arrives while it waits
    ctx.Cancel();
  });
  const auto started = std::chrono::steady_clock::now();
  auto out = child::Silent(ctx);
  ASSERT_FALSE(out);
  EXPECT_TRUE(Is(out.error(), kErrCanceled));
  EXPECT_EQ(out.error().Text(),
            child::Program() + " was stopped before it answered: the run was interrupted");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(Run, AChildLeavingItsOutputOpenIsAnError) {
  auto started = std::chrono::steady_clock::now();
  auto out = child::Linger(Context());
  ASSERT_FALSE(out);
  EXPECT_EQ(
      out.error().Text(),
      child::Program() +
          " left its output open after it was gone, and this program waited 2s for it: the streams were still open");
  EXPECT_LT(std::chrono::steady_clock::now() - started, child::kPace.linger_bound);
}

}  // namespace
}  // namespace lv::probe
