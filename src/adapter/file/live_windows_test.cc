/*
 * Tests the Windows live ports: refusal of the NUL device and of a folder, resolution of a local
 * file to a drive path with no prefix, refusal of UNC, long-path UNC and slash forms before
 * resolution, folder listings in byte order with their errors and entry cap, and a plain file
 * rejected as an app alias.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "adapter/file/appalias.h"
#include "adapter/file/errors.h"
#include "adapter/file/guard.h"
#include "adapter/file/live.h"
#include "adapter/file/tempdir_test.h"

namespace lv::file {
namespace {

namespace fs = std::filesystem;

using Live = TempDirTest;

TEST_F(Live, RefusesWhatIsNotARegularFile) {
  fs::create_directory(dir_ + "\\folder");
  const struct {
    std::string path;
    std::uint32_t type;
    std::string shown;
  } cases[] = {
      {"NUL", kTypeCharDevice, "c---------"},
      {dir_ + "\\folder", kTypeFolder, "d---------"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // OpenRegular is called directly, without the guard, so the refusals come from its own checks.
    auto got = OpenRegular(c.path);
    ASSERT_FALSE(got.has_value());
    auto odd = As<NotRegular>(got.error());
    ASSERT_NE(odd, nullptr) << got.error().Text();
    EXPECT_EQ(odd->mode & kTypeMask, c.type);
    EXPECT_EQ(got.error().Text(),
              c.path + " is not a regular file (" + c.shown +
                  "), and only a regular file is read, because reading anything else may wait for ever");
  }
}

TEST_F(Live, ResolvesToTheFinalDrivePath) {
  std::string real = Put("real.pem", "rrr");
  auto resolved = ResolveLinks(real);
  ASSERT_TRUE(resolved.has_value()) << resolved.error().Text();
  EXPECT_TRUE(fs::equivalent(*resolved, real)) << *resolved;
  EXPECT_FALSE(resolved->starts_with("\\\\")) << "no long-path or UNC prefix on a local file: " << *resolved;
  EXPECT_FALSE(IsRemote(*resolved));

  // UNC, long-path UNC and device forms are remote before anything is resolved or opened.
  int resolved_count = 0;
  // The resolver returns its input unchanged and counts its calls, so the test can see whether the
  // guard reached it.
  auto guarded = Guarded(
      nullptr,
      [&](const std::string& p) -> Result<std::string> {
        ++resolved_count;
        return p;
      },
      OpenRegular, 0);
  for (std::string path :
       {"\\\\nas\\share\\r.json", "\\\\?\\UNC\\nas\\share\\r.json", "//nas/share/r.json"}) {
    auto got = guarded(path);
    ASSERT_FALSE(got.has_value()) << path;
    EXPECT_NE(As<RemotePath>(got.error()), nullptr) << got.error().Text();
  }
  // Zero resolutions shows that each remote form was refused on the path text alone.
  EXPECT_EQ(resolved_count, 0);
}

TEST_F(Live, ListsFoldersAndFilesInByteOrder) {
  for (auto name : {"b.pem", "a.pem", "Z.pem"}) Put(name, "r");
  fs::create_directory(dir_ + "\\sub");
  fs::create_directory(dir_ + "\\Other");
  // "Other" sorts before "sub" by byte, as 'O' is below 's'.
  EXPECT_EQ(ListFolders(dir_).value(), (std::vector<std::string>{dir_ + "\\Other", dir_ + "\\sub"}));
  EXPECT_EQ(ListFiles(dir_ + "\\").value(),
            (std::vector<std::string>{dir_ + "\\Z.pem", dir_ + "\\a.pem", dir_ + "\\b.pem"}));
  auto file = ListFiles(dir_ + "\\a.pem");
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().Text(), dir_ + "\\a.pem is not a folder (----------), so it was not listed");
  EXPECT_TRUE(ListFiles(dir_ + "\\gone").error().Is(kErrNotExist));
  // The folder holds five entries (three files and two folders), one more than the cap of 4.
  EXPECT_EQ(ListEntries(dir_, false, 4).error().Text(),
            dir_ + " holds more than 4 entries, so it was not listed");
}

TEST_F(Live, APlainFileIsNoAppAlias) {
  // A regular file with an executable name carries no reparse data, so DeviceIoControl fails and
  // NotAnAppAlias is returned.
  auto got = ReadAppAlias(Put("python.exe", "MZ"));
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().Is(kErrNotAnAppAlias)) << got.error().Text();
}

}  // namespace
}  // namespace lv::file
