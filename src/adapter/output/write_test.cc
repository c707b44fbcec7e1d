/*
 * Drives WriteFile with a FakeDisk that appends every call to a log and fails at the step whose
 * logged name equals fail_at. Each case then checks the error text and the exact sequence of
 * calls. The cases show that refusals make no calls, that each failure after creation still closes
 * and then removes the temporary, and that a failing remove adds a second error line. A second
 * test checks where the temporary goes for bare, rooted and nested targets.
 */
#include "adapter/output/write.h"

#include <gtest/gtest.h>

namespace lv::output {
namespace {

// An ErrorId lets the test check with Is that the disk's failure survives being wrapped.
inline constexpr ErrorId kErrDisk{"disk trouble"};

// A disk that logs every call and fails at one named step.
struct FakeDisk {
  Kind kind = Kind::kUnknown;
  std::string fail_at;
  bool remove_fails = false;
  std::vector<std::string> log;

  Result<> Step(const std::string& name) {
    log.push_back(name);
    // fail_at is compared with the full logged name, so failing the write means naming "write
    // abc", not "write".
    if (name == fail_at) return Fail(Error::Of(kErrDisk));
    return {};
  }

  Disk MakeDisk() {
    return Disk{
        [this](const std::string&) { return kind; },
        [this](const std::string& folder, std::string_view prefix) -> Result<TempFile> {
          // The logged name is folder, "/", prefix; this is the text the placement test checks.
          if (auto ok = Step("create " + folder + "/" + std::string(prefix)); !ok) return Fail(ok.error());
          // Every later step refers to this fixed path, which the expected rename and remove
          // entries repeat.
          return TempFile{"out/.linkvetter-report-7", [this] { return Step("restrict"); },
                          [this](std::string_view b) { return Step("write " + std::string(b)); },
                          [this] { return Step("sync"); }, [this] { return Step("close"); }};
        },
        [this](const std::string& from, const std::string& to) { return Step("rename " + from + " " + to); },
        [this](const std::string& path) -> Result<> {
          // remove logs without going through Step, so fail_at cannot target it; only remove_fails
          // makes it fail.
          log.push_back("remove " + path);
          if (remove_fails) return Fail("remove " + path + ": read-only file system");
          return {};
        },
    };
  }
};

TEST(WriteFile, StepsAndFailures) {
  const std::string tmp = "out/.linkvetter-report-7";
  const std::string create = "create out/.linkvetter-report-";
  const std::string rename = "rename " + tmp + " out/r.json";
  const std::string remove = "remove " + tmp;
  struct Case {
    std::string name;
    Kind kind;
    std::string fail_at;
    bool remove_fails;
    std::string text;  // empty: success
    std::vector<std::string> log;
  };
  // In the restrict and write cases, the log shows the skipped steps missing but close still
  // present before remove.
  const Case cases[] = {
      {"new file", Kind::kUnknown, "", false, "", {create, "restrict", "write abc", "sync", "close", rename}},
      {"over a file", Kind::kFile, "", false, "", {create, "restrict", "write abc", "sync", "close", rename}},
      {"folder",
       Kind::kFolder,
       "",
       false,
       "out/r.json is a directory rather than a file, so there is no name to write the report under. Give a path including a file name, or use - to send the report to standard output",
       {}},
      {"device",
       Kind::kDevice,
       "",
       false,
       "out/r.json is a device rather than a file, and a report is written under a temporary name and renamed into place, which cannot be done to a device. Use - to send the report to standard output, or give a path to a file",
       {}},
      {"pipe",
       Kind::kPipe,
       "",
       false,
       "out/r.json is a named pipe rather than a file, and a report is written under a temporary name and renamed into place, which cannot be done to a pipe. Use - to send the report to standard output, or give a path to a file",
       {}},
      {"create",
       Kind::kUnknown,
       create,
       false,
       "creating a temporary file beside out/r.json: disk trouble",
       {create}},
      {"restrict",
       Kind::kUnknown,
       "restrict",
       false,
       "writing out/r.json: disk trouble",
       {create, "restrict", "close", remove}},
      {"write",
       Kind::kUnknown,
       "write abc",
       false,
       "writing out/r.json: disk trouble",
       {create, "restrict", "write abc", "close", remove}},
      {"sync",
       Kind::kUnknown,
       "sync",
       false,
       "writing out/r.json: disk trouble",
       {create, "restrict", "write abc", "sync", "close", remove}},
      {"close",
       Kind::kUnknown,
       "close",
       false,
       "writing out/r.json: disk trouble",
       {create, "restrict", "write abc", "sync", "close", remove}},
      {"rename",
       Kind::kFile,
       rename,
       false,
       "moving the finished report to out/r.json: disk trouble",
       {create, "restrict", "write abc", "sync", "close", rename, remove}},
      {"rename and remove",
       Kind::kFile,
       rename,
       true,
       "moving the finished report to out/r.json: disk trouble\nthe temporary file " + tmp +
           " could not be removed and is still there: remove " + tmp + ": read-only file system",
       {create, "restrict", "write abc", "sync", "close", rename, remove}},
      {"write and remove",
       Kind::kFile,
       "write abc",
       true,
       "writing out/r.json: disk trouble\nthe temporary file " + tmp +
           " could not be removed and is still there: remove " + tmp + ": read-only file system",
       {create, "restrict", "write abc", "close", remove}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Aggregate order: kind, fail_at, remove_fails; the log starts empty.
    FakeDisk fake{c.kind, c.fail_at, c.remove_fails};
    auto got = WriteFile(fake.MakeDisk(), "out/r.json", "abc");
    EXPECT_EQ(got ? "" : got.error().Text(), c.text);
    // Refusals carry no disk error, so the Is check applies only when a disk step was made to
    // fail.
    if (!got && !c.fail_at.empty()) {
      EXPECT_TRUE(got.error().Is(kErrDisk)) << "the disk's failure stays recognisable";
    }
    EXPECT_EQ(fake.log, c.log);
  }
}

TEST(WriteFile, TemporaryFileGoesBesideTheTarget) {
  // "/r.json" has parent "/", so the expected entry is "create //.linkvetter-report-"; "r.json"
  // gives "create ./.linkvetter-report-".
  for (auto [path, folder] : {std::pair{"r.json", "."}, {"/r.json", "/"}, {"a/b/r.json", "a/b"}}) {
    FakeDisk fake;
    ASSERT_TRUE(WriteFile(fake.MakeDisk(), path, "x").has_value());
    EXPECT_EQ(fake.log.front(), "create " + std::string(folder) + "/.linkvetter-report-") << path;
  }
}

}  // namespace
}  // namespace lv::output
