/*
 * Supplies, for Windows, the children that the shared runner tests reach through child_test.h,
 * plus tests that hold only here. Each child is a mode of the launch test helper, picked by its
 * first argument and run through the public probe::Run, so the tests see what any caller sees.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "adapter/launch/testhelper/helper.h"
#include "adapter/probe/child_test.h"
#include "adapter/probe/run.h"

namespace lv::probe {
namespace {

Result<Output> Helper(const Context& ctx, const std::vector<std::string>& args) {
  return probe::Run(ctx, launch::HelperPath(), args);
}

}  // namespace

namespace child {

// The shared tests read these as kPace; the linger bound must stay above the 2s the runner waits
// on streams left open, which the linger test's message names.
const Pace kPace{std::chrono::seconds(3), std::chrono::seconds(10), std::chrono::seconds(20)};

// The runner's error texts begin with the executable's path, so the shared tests build their
// expected messages from this.
std::string Program() {
  return launch::HelperPath();
}

Result<Output> Flood(const Context& ctx, std::size_t bytes) {
  return Helper(ctx, {"flood", std::to_string(bytes)});
}

Result<Output> Both(const Context& ctx) {
  // The shared test expects 300000 bytes on standard error and 300003 on standard output, ending
  // in "end".
  return Helper(ctx, {"both", "300000"});
}

Result<Output> Silent(const Context& ctx) {
  return Helper(ctx, {"sleep"});
}

Result<Output> Linger(const Context& ctx) {
  return Helper(ctx, {"linger"});
}

// The helper writes two ids to ids_file, which the shared test reads back as the grandchild's and
// the child's own.
Result<Output> Tree(const Context& ctx, const std::string& ids_file) {
  return Helper(ctx, {"tree", ids_file});
}

bool Running(unsigned long id) {
  return launch::Running(id);
}

}  // namespace child

namespace {

TEST(Run, ASmallAnswerIsWhole) {
  auto small = Helper(Context(), {"stdin"});  // standard input is the null device: at its end at once
  ASSERT_TRUE(small) << small.error().Text();
  EXPECT_EQ(small->stdout_text, "0");
  EXPECT_FALSE(small->truncated);
  EXPECT_EQ(small->exit_code, 0);
}

TEST(Run, RefusesAPathThatIsNotAbsolute) {
  // A bare name, a drive-relative path and a root-relative path are each refused before any
  // launch.
  for (std::string name : {"lv_launch_test_helper.exe", "C:helper.exe", "\\helper.exe"}) {
    auto out = probe::Run(Context(), name, {"args"});
    ASSERT_FALSE(out);
    EXPECT_TRUE(Is(out.error(), kErrNotAbsolute));
    EXPECT_EQ(out.error().Text(), std::string(kErrNotAbsolute.text) + ": \"" + name + "\"");
  }
  // An absolute path that names nothing passes the path check, so this failure comes from starting
  // it.
  EXPECT_FALSE(probe::Run(Context(), "C:\\nonexistent\\program.exe", {}));
}

// The variable is set in this process, which the child inherits when no environment is given;
// Without names it in lower case, and it is still dropped.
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
