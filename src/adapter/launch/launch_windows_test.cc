/*
 * Tests the Windows launcher against its own helper program. Arguments built from
 * quoting-sensitive pieces must come back byte for byte, both through CommandLineToArgvW and
 * through the helper's runtime. The helper prints each argument in hexadecimal, so whitespace and
 * quotes survive the comparison. HelperOutput runs the helper with standard input on NUL and both
 * output streams on one pipe, and reads that pipe to its end before waiting for the exit. The
 * other tests check that batch files and missing programs fail with readable errors, that EndTree
 * reaches a grandchild with and without a job, and which paths IsAbsolute accepts.
 */
#include <windows.h>

#include <shellapi.h>

#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "adapter/file/errors.h"
#include "adapter/file/wide.h"
#include "adapter/launch/cmdline.h"
#include "adapter/launch/launch.h"
#include "adapter/launch/testhelper/helper.h"

namespace lv::launch {
namespace {

// Arguments made of the characters the quoting rules turn on, with some text that is not ASCII.
std::vector<std::string> AwkwardArguments(std::size_t count) {
  const std::vector<std::string> pieces{"a",  "b",    " ",  "\t",       "\"",
                                        "\\", "\\\\", "\n", "\xc3\xa9", "\xe2\x82\xac"};
  // A fixed seed gives the same arguments on every run, so a failing case can be repeated.
  std::mt19937 random(20261217);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string arg;
    // random() % 9 gives 0 to 8 pieces, so empty arguments are among those tried.
    for (auto n = random() % 9; n > 0; --n) arg += pieces[random() % pieces.size()];
    out.push_back(arg);
  }
  return out;
}

HANDLE Null() {
  return ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// Runs the helper with its standard output on a pipe and gives back what it wrote.
std::string HelperOutput(const std::vector<std::string>& args) {
  HANDLE read = nullptr, write = nullptr, in = Null();
  // Both pipe ends are made non-inheritable; Start hands the child copies of its own, so the write
  // end here has to close after Start for ReadFile to see the end of the stream.
  EXPECT_TRUE(::CreatePipe(&read, &write, nullptr, 0));
  auto child = Start(Command{HelperPath(), args, std::nullopt, in, write, write});
  ::CloseHandle(write);
  ::CloseHandle(in);
  std::string out;
  if (child) {
    char buf[4096];
    DWORD n = 0;
    while (::ReadFile(read, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
    EXPECT_EQ(Exited(*child, std::chrono::milliseconds(30000)), 0);
    Release(*child);
  } else {
    ADD_FAILURE() << child.error().Text();
  }
  ::CloseHandle(read);
  return out;
}

std::string Hex(const std::string& s) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // Each byte becomes two lowercase digits, high half first: 0x0a gives "0a", the same encoding
  // the helper prints.
  for (unsigned char c : s) out += {kDigits[c >> 4], kDigits[c & 15]};
  return out;
}

TEST(CommandLine, CommandLineToArgvWReadsBackEveryArgument) {
  const std::string program = "C:\\Program Files\\Some Tool\\tool.exe";
  auto args = AwkwardArguments(2000);
  // 2000 arguments in batches of 50 make 40 command lines; 2000 divides evenly, so a batch never
  // runs past the end.
  for (std::size_t at = 0; at < args.size(); at += 50) {
    std::vector<std::string> batch(args.begin() + at, args.begin() + at + 50);
    auto line = CommandLine(program, batch);
    ASSERT_TRUE(line);
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(file::Wide(*line).c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    std::vector<std::string> back;
    for (int i = 1; i < argc; ++i) back.push_back(file::Narrow(argv[i]));
    // The program path contains spaces and must still come back as the first argument.
    EXPECT_EQ(file::Narrow(argv[0]), program);
    ::LocalFree(argv);
    EXPECT_EQ(back, batch) << *line;
  }
}

TEST(Start, TheChildsRuntimeReadsBackEveryArgument) {
  auto args = AwkwardArguments(300);
  std::vector<std::string> sent{"args"};
  sent.insert(sent.end(), args.begin(), args.end());
  std::string expected;
  for (const auto& a : args) expected += Hex(a) + "\n";
  EXPECT_EQ(HelperOutput(sent), expected);
}

TEST(Start, AnArgumentCannotChangeWhichProgramRuns) {
  // An argument that reads like a second program, or tries to close the path's quotes, stays an argument.
  std::vector<std::string> args{"args", "\" & calc.exe & \"", "x\" \"C:\\Windows\\notepad.exe", "\\\"",
                                "%PATH%"};
  std::string expected;
  // The mode word "args" is not echoed by the helper, so the expected text starts at the second
  // entry.
  for (std::size_t i = 1; i < args.size(); ++i) expected += Hex(args[i]) + "\n";
  EXPECT_EQ(HelperOutput(args), expected);
}

TEST(Start, RefusesBatchFilesAndReportsWhatCannotStart) {
  HANDLE in = Null();
  // The upper-case extension still counts as a batch file because IsBatch lowercases it first.
  auto batch = Start(Command{"C:\\tools\\run.CMD", {"x"}, std::nullopt, in, in, in});
  ASSERT_FALSE(batch);
  EXPECT_NE(batch.error().Text().find("batch file"), std::string::npos) << batch.error().Text();
  auto missing = Start(Command{"C:\\no\\such\\program.exe", {}, std::nullopt, in, in, in});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(Is(missing.error(), file::kErrNotExist)) << missing.error().Text();
  ::CloseHandle(in);
}

// Through the job, and through the snapshot walk alone (as when the platform refused a job).
TEST(EndTree, EndsTheChildAndWhatItStarted) {
  char dir[MAX_PATH];
  ASSERT_GT(::GetTempPathA(MAX_PATH, dir), 0u);
  std::string ids = std::string(dir) + "lv-launch-tree-ids";
  for (bool via_job : {true, false}) {
    ::DeleteFileA(ids.c_str());
    HANDLE in = Null();
    auto child = Start(Command{HelperPath(), {"tree", ids}, std::nullopt, in, in, in});
    ::CloseHandle(in);
    ASSERT_TRUE(child) << child.error().Text();
    unsigned long grandchild = 0, own = 0;
    // Polls for up to 500 × 20 ms, ten seconds, until the helper has written both ids.
    for (int i = 0; i < 500 && grandchild == 0; ++i) {
      ::Sleep(20);
      FILE* f = std::fopen(ids.c_str(), "rb");
      if (f == nullptr) continue;
      // A file caught half-written reads as no grandchild, so the loop tries again.
      if (std::fscanf(f, "%lu %lu", &grandchild, &own) != 2) grandchild = 0;
      std::fclose(f);
    }
    ASSERT_NE(grandchild, 0u);
    EXPECT_EQ(own, child->pid);
    EXPECT_TRUE(Running(grandchild));
    Child ended = *child;
    // Only the copy loses its job, which forces EndTree onto the snapshot walk alone; the real job
    // handle stays with child and is closed by Release.
    if (!via_job) ended.job = nullptr;
    EndTree(ended);
    EXPECT_TRUE(Exited(*child, std::chrono::milliseconds(10000)).has_value());
    for (int i = 0; i < 500 && Running(grandchild); ++i) ::Sleep(20);
    EXPECT_FALSE(Running(grandchild)) << (via_job ? "through the job" : "through the snapshot walk");
    Release(*child);
  }
  ::DeleteFileA(ids.c_str());
}

TEST(IsAbsolute, DrivePathsAndSharesOnly) {
  EXPECT_TRUE(IsAbsolute("C:\\Windows\\system32\\curl.exe"));
  EXPECT_TRUE(IsAbsolute("c:/tools/git.exe"));
  EXPECT_TRUE(IsAbsolute("\\\\server\\share\\tool.exe"));
  EXPECT_FALSE(IsAbsolute("curl.exe"));
  // "C:curl.exe" is relative to the drive's current directory and "\tools" to the current drive's
  // root, so neither counts as absolute.
  EXPECT_FALSE(IsAbsolute("C:curl.exe"));
  EXPECT_FALSE(IsAbsolute("\\tools\\curl.exe"));
  EXPECT_FALSE(IsAbsolute(""));
}

}  // namespace
}  // namespace lv::launch
