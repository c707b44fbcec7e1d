/*
 * Tests the Linux live ports on real paths in a temporary folder: refusal of pipes, devices, links
 * to devices and folders before anything waits; resolution through a chain of links; refusal of a
 * remote resolution before the source is opened; and folder listings with their order, link
 * handling, errors and entry cap.
 */
#include "adapter/file/live.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "adapter/file/errors.h"
#include "adapter/file/guard.h"
#include "adapter/file/tempdir_test.h"

namespace lv::file {
namespace {

namespace fs = std::filesystem;

using Live = TempDirTest;

TEST_F(Live, RefusesWhatIsNotARegularFileWithoutWaiting) {
  std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir_ + "/folder");
  // The link is followed, so its case expects a character device, the same as /dev/zero itself.
  fs::create_symlink("/dev/zero", dir_ + "/zero-link");
  struct Case {
    std::string path;
    mode_t type;
    std::string shown;
  };
  const Case cases[] = {
      {fifo, S_IFIFO, "p---------"},
      {"/dev/zero", S_IFCHR, "c---------"},
      {dir_ + "/zero-link", S_IFCHR, "c---------"},
      {dir_ + "/folder", S_IFDIR, "d---------"},
  };
  // Without a cap a read of /dev/zero never ends and an open of the pipe never returns:
  // the alarm ends the test binary instead of letting it hang.
  ::alarm(20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Each path goes through the full guarded opener, so the refusal must come from the type
    // checks and not from a read.
    auto got = Open(0)(c.path);
    ASSERT_FALSE(got.has_value());
    auto odd = As<NotRegular>(got.error());
    ASSERT_NE(odd, nullptr) << got.error().Text();
    // The mode carried by the error is the one stat reported, so its type bits identify what was
    // refused.
    EXPECT_EQ(odd->mode & S_IFMT, c.type);
    EXPECT_EQ(got.error().Text(),
              c.path + " is not a regular file (" + c.shown +
                  "), and only a regular file is read, because reading anything else may wait for ever");
  }
  ::alarm(0);
}

TEST_F(Live, LinkedPaths) {
  std::string real = Put("real", "rrr");
  fs::create_symlink(real, dir_ + "/one");
  // A two-step chain: two -> one -> real, which must resolve to the canonical path of real.
  fs::create_symlink(dir_ + "/one", dir_ + "/two");
  EXPECT_EQ(ResolveLinks(dir_ + "/two").value(), fs::canonical(real).string());
  auto linked = Open(0)(dir_ + "/two");
  ASSERT_TRUE(linked.has_value());
  EXPECT_EQ(ReadAll(*linked).value(), "rrr");
}

TEST_F(Live, RemoteResolutionIsRefusedBeforeOpening) {
  std::string real = Put("r.json", "rrr");
  int opened = 0;
  auto source = [&](const std::string& p) {
    ++opened;
    return OpenRegular(p);
  };
  // The resolver always names a share and the source counts its calls, so the guard's order of
  // steps can be seen.
  auto guarded = Guarded(
      nullptr, [](const std::string&) -> Result<std::string> { return "//nas/share/r.json"; }, source, 0);
  auto got = guarded(real);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(As<RemotePath>(got.error())->via, "//nas/share/r.json");
  // Zero opens shows that the remote path was refused before the source was asked for anything.
  EXPECT_EQ(opened, 0);
}

TEST_F(Live, ListsFoldersAndFilesInByteOrder) {
  for (auto name : {"b.pem", "a.pem", "Z.pem"}) Put(name, "r");
  fs::create_directory(dir_ + "/sub");
  fs::create_directory(dir_ + "/Sub");
  // A link to a folder is listed with the files, because IsFolder does not follow links.
  fs::create_symlink(dir_ + "/sub", dir_ + "/link");
  // Byte order puts "Sub" before "sub", since 'S' sorts below 's'.
  EXPECT_EQ(ListFolders(dir_).value(), (std::vector<std::string>{dir_ + "/Sub", dir_ + "/sub"}));
  // The trailing slash is not doubled: Join adds a separator only when the folder path does not
  // already end in one.
  EXPECT_EQ(ListFiles(dir_ + "/").value(),
            (std::vector<std::string>{dir_ + "/Z.pem", dir_ + "/a.pem", dir_ + "/b.pem", dir_ + "/link"}));
  auto file = ListFiles(dir_ + "/a.pem");
  ASSERT_FALSE(file.has_value());
  EXPECT_NE(As<NotRegular>(file.error()), nullptr);
  EXPECT_EQ(file.error().Text(), dir_ + "/a.pem is not a folder (----------), so it was not listed");
  // A missing folder fails at stat and carries the not-exist error.
  EXPECT_TRUE(ListFiles(dir_ + "/gone").error().Is(kErrNotExist));

  // The folder holds six entries (three files, two folders, one link), of which four are
  // non-folders.
  EXPECT_EQ(ListEntries(dir_, false, 6).value().size(), 4u) << "six entries are within a cap of six";
  EXPECT_EQ(ListEntries(dir_, false, 5).error().Text(),
            dir_ + " holds more than 5 entries, so it was not listed");
}

}  // namespace
}  // namespace lv::file
