#include <windows.h>

#include <gtest/gtest.h>

#include "adapter/launch/testhelper/helper.h"
#include "adapter/probe/run.h"

namespace lv::probe {
namespace {

Result<Output> helper(const Context& ctx, const std::vector<std::string>& args) {
  return probe::Run(ctx, launch::HelperPath(), args);
}

TEST(Run, KeepsTheFirstMebibyteOfEachStream) {
  auto out = helper(Context::Background(), {"flood", "3145728"});
  ASSERT_TRUE(out) << out.error().Text();
  EXPECT_EQ(out->Stdout.size(), OutputLimit);
  EXPECT_TRUE(out->Truncated);
  EXPECT_EQ(out->Stderr, "err\n");
  EXPECT_EQ(out->ExitCode, 3);  // a non-zero exit is an answer, not an error
  auto small = helper(Context::Background(), {"stdin"});  // standard input is the null device: at its end at once
  ASSERT_TRUE(small) << small.error().Text();
  EXPECT_EQ(small->Stdout, "0");
  EXPECT_FALSE(small->Truncated);
  EXPECT_EQ(small->ExitCode, 0);
}

TEST(Run, DrainsBothStreamsWhileTheChildWritesToBoth) {
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), std::chrono::seconds(60));
  auto out = helper(ctx, {"both", "300000"});
  cancel();
  ASSERT_TRUE(out) << out.error().Text();
  EXPECT_EQ(out->Stdout.size(), 300003u);
  EXPECT_TRUE(out->Stdout.ends_with("end"));
  EXPECT_EQ(out->Stderr.size(), 300000u);
  EXPECT_FALSE(out->Truncated);
}

TEST(Run, RefusesAPathThatIsNotAbsolute) {
  for (std::string name : {"lv_launch_test_helper.exe", "C:helper.exe", "\\helper.exe"}) {
    auto out = probe::Run(Context::Background(), name, {"args"});
    ASSERT_FALSE(out);
    EXPECT_TRUE(Is(out.error(), ErrNotAbsolute));
    EXPECT_EQ(out.error().Text(), std::string(ErrNotAbsolute.text) + ": \"" + name + "\"");
  }
  EXPECT_FALSE(probe::Run(Context::Background(), "C:\\nonexistent\\program.exe", {}));
}

TEST(Run, EndsTheChildAndItsGrandchildAtTheDeadline) {
  char dir[MAX_PATH];
  ASSERT_GT(::GetTempPathA(MAX_PATH, dir), 0u);
  std::string ids = std::string(dir) + "lv-run-tree-ids";
  ::DeleteFileA(ids.c_str());
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), std::chrono::seconds(3));
  auto out = helper(ctx, {"tree", ids});
  cancel();
  ASSERT_FALSE(out);
  EXPECT_TRUE(Is(out.error(), ErrDeadlineExceeded));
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
  auto out = helper(Context::Background(), {"linger"});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().Text(), launch::HelperPath() +
                                    " left its output open after it was gone, and this program waited 2s for it: "
                                    "the streams were still open");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(Without, TheChildDoesNotSeeTheNamedVariable) {
  ::SetEnvironmentVariableW(L"LV_RUN_TEST_VARIABLE", L"present \u00e9");
  auto kept = helper(Context::Background(), {"env", "LV_RUN_TEST_VARIABLE"});
  auto dropped = Without({"lv_run_test_variable"})(Context::Background(), launch::HelperPath(),
                                                   {"env", "LV_RUN_TEST_VARIABLE"});
  ::SetEnvironmentVariableW(L"LV_RUN_TEST_VARIABLE", nullptr);
  ASSERT_TRUE(kept) << kept.error().Text();
  EXPECT_EQ(kept->Stdout, "present \xc3\xa9");
  ASSERT_TRUE(dropped) << dropped.error().Text();
  EXPECT_EQ(dropped->Stdout, "absent");
}

}  // namespace
}  // namespace lv::probe
