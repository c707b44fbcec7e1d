/*
 * Tests the file readers against the in-memory file system: how files end, including one larger
 * than the ceiling, which ID a release file yields, which names count as hashed links and when a
 * directory is too large, and when a CA directory beside a refusing bundle leaves the store
 * without a verdict.
 */
#include <gtest/gtest.h>

#include "adapter/probe/fakefs_test.h"
#include "adapter/probe/mint_test.h"

namespace lv::probe {
namespace {

TEST(ReadEndOf, HowAFileEnds) {
  fake::Files fs;
  fs.content = {{"/empty", ""}, {"/lf", "a\nb\n"}, {"/mid", "a\nb"}};
  EXPECT_EQ(ReadEndOf(fs.Source(), "/empty"), report::FileEnd::kLineFeed);
  EXPECT_EQ(ReadEndOf(fs.Source(), "/lf"), report::FileEnd::kLineFeed);
  EXPECT_EQ(ReadEndOf(fs.Source(), "/mid"), report::FileEnd::kNoLineFeed);
  EXPECT_EQ(ReadEndOf(fs.Source(), "/missing"), report::FileEnd::kUnknown);
  // 70 MB, handed out without being held.
  file::Source huge = [](const std::string&) -> Result<file::Reader> {
    // 70000000 bytes is past kEndCeiling of 67108864, so the read gives up with kUnknown though
    // every byte is a line feed; the count is held by shared pointer, so copies of the reader
    // drain the same count.
    auto left = std::make_shared<std::int64_t>(70000000);
    return file::Reader([left](std::span<char> buf) -> Result<std::size_t> {
      auto n = std::min<std::int64_t>(*left, static_cast<std::int64_t>(buf.size()));
      std::fill_n(buf.begin(), n, '\n');
      *left -= n;
      return static_cast<std::size_t>(n);
    });
  };
  EXPECT_EQ(ReadEndOf(huge, "/huge"), report::FileEnd::kUnknown);
}

TEST(Distribution, IdentifierRules) {
  struct Case {
    std::map<std::string, std::string> files;
    std::string want;
  };
  std::vector<Case> cases{
      {{{"/etc/os-release", "NAME=\"Red Hat\"\nID=\"rhel\"\nID_LIKE=fedora\n"}}, "rhel"},
      {{{"/usr/lib/os-release", "ID=debian\n"}}, "debian"},
      {{{"/etc/os-release", "ID=first\nID='alpine'"}}, "alpine"},  // the last ID line counts
      {{{"/etc/os-release", "ID=Ubuntu\n"}}, "linux"},
      {{{"/etc/os-release", "ID=\"rhel'\n"}}, "linux"},
      {{{"/etc/os-release", "NAME=x\n"}}, "linux"},
      {{}, "linux"},
  };
  for (const auto& c : cases) {
    fake::Files fs;
    fs.content = c.files;
    // Both release paths are tried in order, so a file only at /usr/lib/os-release is still found.
    EXPECT_EQ(Distribution(fs.Source(), kLinuxReleases), c.want);
  }
}

TEST(HashedAnchors, ReadsOnlyHashedNames) {
  fake::Files fs;
  fs.content = {{"/etc/ssl/certs/0a1b2c3d.0", "A"},
                {"/etc/ssl/certs/0a1b2c3d.r0", "CRL"},
                {"/etc/ssl/certs/ca-certificates.crt", "BUNDLE"},
                {"/etc/ssl/certs/0A1B2C3D.1", "UPPER"},
                {"/etc/pki/tls/certs/ffffffff.12", "B"}};
  // Only 0a1b2c3d.0 and ffffffff.12 fit the pattern: r0 is not all digits, and upper-case hex and
  // the bundle's name fail it; the directories are read in order, each file after a line break,
  // giving the text checked.
  auto got = HashedAnchors(fs.Source(), fs.List(), LinuxCADirectories());
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "\nA\nB");
  auto small = LinuxCADirectories();
  // /etc/ssl/certs holds four entries; the lister is asked for three, returns three, and three is
  // past two.
  small.entry_ceiling = 2;
  std::string failed;
  auto over = HashedAnchors(fs.Source(), fs.List(), small, &failed);
  ASSERT_FALSE(over);
  EXPECT_TRUE(Is(over.error(), kErrDirectoryTooLarge));
  EXPECT_EQ(failed, "/etc/ssl/certs");
}

TEST(WeighDirectories, ADirectoryThatClosesTheChainLeavesItOpen) {
  using namespace mint;
  // root signs leaf, while other is unrelated, so a bundle of other alone refuses the leaf for an
  // unknown authority.
  auto root = Make({"/CN=Weigh Root", {}, 2, 1, CAExtensions()});
  auto leaf = Make({"/CN=leaf.test", {}, 2, 2, LeafExtensions()}, &root);
  auto other = Make({"/CN=Other", {}, 2, 3, CAExtensions()});
  fake::Files fs;
  fs.content = {{"/etc/ssl/certs/other.pem", Pem(other)}, {"/etc/pki/tls/certs/local.pem", Pem(root)}};
  DirectorySentences say{"closed by {}", "{} unreadable: {}", "{} too large"};
  auto refused = [&] {
    report::TrustStore s;
    Verify(s, Pem(other), {Der(leaf)}, std::chrono::system_clock::now());
    return s;
  };
  auto s = refused();
  // /etc/ssl/certs adds only other, which does not help; /etc/pki/tls/certs then adds root and
  // closes the chain, so that directory is the one named.
  WeighDirectories(s, fs.Source(), fs.List(), LinuxCADirectories(), Pem(other), {Der(leaf)},
                   std::chrono::system_clock::now(), say);
  EXPECT_FALSE(s.trusts_presented_chain);
  EXPECT_EQ(s.not_assessed, "closed by /etc/pki/tls/certs");

  fs.content.erase("/etc/pki/tls/certs/local.pem");
  // With root gone, other.pem failing with an error that is not a missing file stops the weighing
  // at the first directory with the unreadable sentence.
  fs.failing.emplace("/etc/ssl/certs/other.pem", Error("permission denied"));
  auto t = refused();
  WeighDirectories(t, fs.Source(), fs.List(), LinuxCADirectories(), Pem(other), {Der(leaf)},
                   std::chrono::system_clock::now(), say);
  EXPECT_EQ(t.not_assessed, "/etc/ssl/certs unreadable: permission denied");

  fs.failing.clear();
  auto u = refused();
  WeighDirectories(u, fs.Source(), fs.List(), LinuxCADirectories(), Pem(other), {Der(leaf)},
                   std::chrono::system_clock::now(), say);
  // Nothing the directories add closes the chain, so the refusal stands.
  EXPECT_EQ(u.trusts_presented_chain, false);  // nothing there closes it
}

}  // namespace
}  // namespace lv::probe
