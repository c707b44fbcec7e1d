#include <windows.h>

#include <gtest/gtest.h>

#include "adapter/launch/testhelper/helper.h"
#include "adapter/probe/run.h"

namespace lv::probe {
namespace {

Result<Output> Helper(const Context& ctx, const std::vector<std::string>& args) {
  return probe::Run(ctx, launch::HelperPath(), args);
}

TEST(Run, KeepsTheFirstMebibyteOfEachStream) {
  auto out = Helper(Context(), {"flood", "3145728"});
  ASSERT_TRUE(out) << out.error().Text();
  EXPECT_EQ(out->stdout_text.size(), kOutputLimit);
  EXPECT_TRUE(out->truncated);
  EXPECT_EQ(out->stderr_text, "err\n");
  EXPECT_EQ(out->exit_code, 3);               // a non-zero exit is an answer, not an error
  auto small = Helper(Context(), {"stdin"});  // standard input is the null device: at its end at once
  ASSERT_TRUE(small) << small.error().Text();
  EXPECT_EQ(small->stdout_text, "0");
  EXPECT_FALSE(small->truncated);
  EXPECT_EQ(small->exit_code, 0);
}

TEST(Run, DrainsBothStreamsWhileTheChildWritesToBoth) {
  ScopedContext ctx{Context(), std::chrono::seconds(60)};
  auto out = Helper(ctx, {"both", "300000"});
  ctx.Cancel();
  ASSERT_TRUE(out) << out.error().Text();
  EXPECT_EQ(out->stdout_text.size(), 300003u);
  EXPECT_TRUE(out->stdout_text.ends_with("end"));
  EXPECT_EQ(out->stderr_text.size(), 300000u);
  EXPECT_FALSE(out->truncated);
}

TEST(Run, RefusesAPathThatIsNotAbsolute) {
  for (std::string name : {"lv_launch_test_helper.exe", "C:helper.exe", "\\helper.exe"}) {
    auto out = probe::Run(Context(), name, {"args"});
    ASSERT_FALSE(out);
    EXPECT_TRUE(Is(out.error(), kErrNotAbsolute));
    EXPECT_EQ(out.error().Text(), std::string(kErrNotAbsolute.text) + ": \"" + name + "\"");
  }
  EXPECT_FALSE(probe::Run(Context(), "C:\\nonexistent\\program.exe", {}));
}

TEST(Run, EndsTheChildAndItsGrandchildAtTheDeadline) {
  char dir[MAX_PATH];
  ASSERT_GT(::GetTempPathA(MAX_PATH, dir), 0u);
  std::string ids = std::string(dir) + "lv-run-tree-ids";
  ::DeleteFileA(ids.c_str());
  ScopedContext ctx{Context(), std::chrono::seconds(3)};
  auto out = Helper(ctx, {"tree", ids});
  ctx.Cancel();
  ASSERT_FALSE(out);
  EXPECT_TRUE(Is(out.error(), kErrTimeout));
  EXPECT_TRUE(out.error().Text().starts_with(launch::HelperPath() + " was stopped before it answered: "))
      << out.error().Text();
  unsigned long grandchild = 0, child = 0;
  FILE* f = std::fopen(ids.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fscanf(f, "%lu %lu", &grandchild, &child), 2);
  std::fclose(f);
  for (int i = 0; i < 500 && (launch::Running(grandchild) || launch::Running(child)); ++i) ::Sleep(20);
  EXPECT_FALSE(launch::Running(child));
  EXPECT_FALSE(launch::Running(grandchild));
  ::DeleteFileA(ids.c_str());
}

TEST(Run, AChildLeavingItsOutputOpenIsAnError) {
  auto started = std::chrono::steady_clock::now();
  auto out = Helper(Context(), {"linger"});
  ASSERT_FALSE(out);
  EXPECT_EQ(
      out.error().Text(),
      launch::HelperPath() +
          " left its output open after it was gone, and this program waited 2s for it: the streams were still open");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(Without, TheChildDoesNotSeeTheNamedVariable) {
  ::SetEnvironmentVariableW(L"LV_RUN_TEST_VARIABLE", L"present \u00e9");
  auto kept = Helper(Context(), {"env", "LV_RUN_TEST_VARIABLE"});
  auto dropped =
      Without({"lv_run_test_variable"})(Context(), launch::HelperPath(), {"env", "LV_RUN_TEST_VARIABLE"});
  ::SetEnvironmentVariableW(L"LV_RUN_TEST_VARIABLE", nullptr);
  ASSERT_TRUE(kept) << kept.error().Text();
  EXPECT_EQ(kept->stdout_text, "present \xc3\xa9");
  ASSERT_TRUE(dropped) << dropped.error().Text();
  EXPECT_EQ(dropped->stdout_text, "absent");
}

}  // namespace
}  // namespace lv::probe
