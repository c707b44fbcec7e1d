/*
 * Runs the live writer against real Linux folders. One test checks that a replaced report becomes
 * owner-only (0600) even over a 0644 file, that empty contents still make a regular file, and that
 * a missing folder fails at temporary creation. Another checks that a folder, a named pipe and
 * /dev/null are refused with nothing created or touched. The last kills a child with SIGKILL at
 * growing delays during a 24 MiB write: the target must then hold the whole old or the whole new
 * report, with at most one owner-only temporary left behind.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "adapter/output/livewrite_test.h"
#include "adapter/output/write.h"

namespace lv::output {
namespace {

namespace fs = std::filesystem;

TEST_F(LiveWrite, ReplacesWithAnOwnerOnlyFile) {
  std::string target = dir_ + "/r.json";
  Put("r.json", "old report");
  ::chmod(target.c_str(), 0644);
  ASSERT_TRUE(WriteFile(target, "new report").has_value());
  EXPECT_EQ(Slurp(target), "new report");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  ASSERT_TRUE(WriteFile(dir_ + "/fresh.md", "").has_value());
  EXPECT_TRUE(fs::is_regular_file(dir_ + "/fresh.md"));
  // A successful write renames its temporary away, so nothing with the prefix may remain.
  EXPECT_TRUE(Hidden().empty());

  auto nowhere = WriteFile(dir_ + "/missing/r.json", "x");
  ASSERT_FALSE(nowhere.has_value());
  EXPECT_TRUE(
      nowhere.error().Text().starts_with("creating a temporary file beside " + dir_ + "/missing/r.json: "))
      << nowhere.error().Text();
}

TEST_F(LiveWrite, RefusesFoldersAndDevicesBeforeCreatingAnything) {
  fs::create_directory(dir_ + "/reports");
  std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path, starts;
  };
  const Case cases[] = {
      {dir_ + "/reports", dir_ + "/reports is a directory rather than a file"},
      {fifo, fifo + " is a named pipe rather than a file"},
      {"/dev/null", "/dev/null is a device rather than a file"},
  };
  for (const auto& c : cases) {
    auto got = WriteFile(c.path, "report");
    ASSERT_FALSE(got.has_value()) << c.path;
    EXPECT_TRUE(got.error().Text().starts_with(c.starts)) << got.error().Text();
  }
  EXPECT_TRUE(Hidden().empty());
  EXPECT_TRUE(fs::is_empty(dir_ + "/reports"));
  // The pipe and the device still exist as before, so refusing them replaced nothing.
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The child tells the parent over a pipe once part of the new report is in the temporary file,
// so every kill lands after the write has begun.
[[noreturn]] void WriteAndSignal(const std::string& target, const std::string& bytes, int signal) {
  Disk disk = LiveDisk();
  auto create = disk.create_temp;
  // Wraps create_temp so that each temporary's write runs in three steps: the first 1 MiB, then
  // one byte to the parent, then the rest.
  disk.create_temp = [create, signal](const std::string& folder,
                                      std::string_view prefix) -> Result<TempFile> {
    auto tmp = create(folder, prefix);
    if (!tmp) return tmp;
    auto write = tmp->write;
    tmp->write = [write, signal](std::string_view b) -> Result<> {
      auto first = write(b.substr(0, 1 << 20));
      if (!first) return first;
      // This byte is what the parent's read blocks on, so the kill can only come after some report
      // bytes have been written.
      if (::write(signal, "w", 1) != 1) return Fail("signal");
      return write(b.substr(1 << 20));
    };
    return tmp;
  };
  ::_exit(WriteFile(disk, target, bytes) ? 0 : 1);
}

TEST_F(LiveWrite, KilledMidWriteLeavesTheOldReport) {
  const std::string target = dir_ + "/r.json";
  // A 1 MiB old report and a 24 MiB new one leave 23 MiB still to write after the signal, so a
  // kill has room to land before the rename.
  const std::string old(1 << 20, 'o');
  const std::string fresh(24 << 20, 'n');
  int interrupted = 0;
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    // Restores the old report only when the previous round's child finished its rename.
    if (Slurp(target) != old) Put("r.json", old);
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(p[0]);
      WriteAndSignal(target, fresh, p[1]);
    }
    ::close(p[1]);
    char c;
    ASSERT_EQ(::read(p[0], &c, 1), 1) << "the child began writing";
    ::close(p[0]);
    // The delay grows as 500·i² microseconds: round 0 kills at once, while round 19 waits 180500
    // µs, so rounds fall on both sides of the rename.
    std::this_thread::sleep_for(std::chrono::microseconds(500 * i * i));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    std::string now = Slurp(target);
    // Any other content would mean the target was seen partly written.
    ASSERT_TRUE(now == old || now == fresh) << "the target holds " << now.size() << " bytes";
    auto left = Hidden();
    // A child killed before its rename can leave its own single temporary behind.
    EXPECT_LE(left.size(), 1u);
    if (now == old) ++interrupted;
    for (const auto& f : left) {
      struct stat st {};
      ASSERT_EQ(::stat(f.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      // Removing it keeps the next round's Hidden count to that round's own leftovers.
      fs::remove(f);
    }
  }
  // interrupted counts the rounds where the kill came before the rename; with none, only the
  // finished path was exercised.
  EXPECT_GT(interrupted, 0) << "no kill landed before the rename, so nothing was tested";
}

}  // namespace
}  // namespace lv::output
