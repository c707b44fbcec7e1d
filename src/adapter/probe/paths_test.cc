/*
 * Tests Architecture on hand-built headers, DeferToThePlatform on a fake debian system, and the
 * Apk and Rpm ownership checks against a fake package database and runner.
 */
#include <gtest/gtest.h>

#include "adapter/probe/builds.h"
#include "adapter/probe/fakefs_test.h"
#include "adapter/probe/paths.h"

namespace lv::probe {
namespace {

// Returns a zero-filled string of the given size with each byte list copied in at its offset, so a
// test sets only the fields it needs.
std::string Header(std::initializer_list<std::pair<std::size_t, std::vector<std::uint8_t>>> at,
                   std::size_t size) {
  std::string h(size, '\0');
  for (const auto& [offset, bytes] : at)
    std::copy(bytes.begin(), bytes.end(), h.begin() + static_cast<long>(offset));
  return h;
}

TEST(Architecture, ReadsTheMachineFromEachHeader) {
  fake::Files fs;
  fs.content = {
      {"/elf64", Header({{0, {0x7f, 'E', 'L', 'F', 2, 1}}, {18, {62, 0}}}, 64)},
      {"/elfarm", Header({{0, {0x7f, 'E', 'L', 'F', 2, 1}}, {18, {183, 0}}}, 64)},
      {"/elfbig", Header({{0, {0x7f, 'E', 'L', 'F', 1, 2}}, {18, {0, 3}}}, 64)},
      {"/pe", Header({{0, {'M', 'Z'}}, {60, {0x80, 0, 0, 0}}, {0x80, {'P', 'E', 0, 0, 0x64, 0x86}}}, 512)},
      {"/pe-far",
       Header({{0, {'M', 'Z'}}, {60, {0, 0x20, 0, 0}}}, 512)},  // the PE header lies past the window
      {"/macho", Header({{0, {0xcf, 0xfa, 0xed, 0xfe, 0x0c, 0, 0, 1}}}, 32)},
      {"/macho-be", Header({{0, {0xfe, 0xed, 0xfa, 0xce, 0, 0, 0, 7}}}, 32)},
      {"/text", "#!/bin/sh\necho hi\n"},
  };
  // /elfbig is big-endian, so the bytes 0 then 3 at offset 18 read as 3. /pe-far points at 0x2000,
  // beyond the 512 bytes read. /text and /missing match no header or do not open.
  std::vector<std::pair<std::string, std::string>> want{
      {"/elf64", "x64"},   {"/elfarm", "arm64"}, {"/elfbig", "x86"}, {"/pe", "x64"},  {"/pe-far", ""},
      {"/macho", "arm64"}, {"/macho-be", "x86"}, {"/text", ""},      {"/missing", ""}};
  for (const auto& [path, arch] : want) EXPECT_EQ(Architecture(fs.Source(), path), arch) << path;
  // A source whose opens all fail also gives empty.
  EXPECT_EQ(Architecture(file::Source([](const std::string&) { return Result<file::Reader>(Fail("x")); }),
                         "/bin/sh"),
            "");
}

TEST(DeferToThePlatform, OwnBuildsDeferAndOthersSayWhyNot) {
  fake::Files fs;
  fs.content = {
      {"/etc/os-release", "ID=debian\n"},
      {"/etc/ssl/certs/ca-certificates.crt", "bundle"},
      {"/var/lib/dpkg/info/libcurl4.list", "/.\n/usr/lib/x86_64-linux-gnu/libcurl.so.4\n/usr/bin/curl\n"}};
  // The resolver hands back each path unchanged, so paths are compared as written.
  Ports ports{fs.Source(), [](const std::string& p) -> Result<std::string> { return p; }, nullptr};
  report::TrustStore row;
  row.runtime = "curl";
  auto ask = [&](const std::string& binary) {
    return DeferToThePlatform(Context(), row, ports, LibcurlBuilds(), binary, "libcurl4",
                              "curl names no CA file");
  };
  // /usr/bin/curl is in the libcurl4 list, so the row defers to debian. A path outside that list,
  // or no binary at all, leaves the row open with the given reason first.
  auto own = ask("/usr/bin/curl");
  ASSERT_TRUE(own.defers_to);
  EXPECT_EQ(own.defers_to->instance, "debian");
  EXPECT_EQ(own.not_assessed,
            "this is debian's own build, and it reads the bundle system-store debian judges");
  EXPECT_EQ(
      ask("/opt/curl/bin/curl").not_assessed,
      "curl names no CA file - dpkg does not list /opt/curl/bin/curl among the files of the libcurl4 package, so it is not known to be debian's own build");
  EXPECT_EQ(
      ask("").not_assessed,
      "curl names no CA file - no libcurl4 binary was found for this install, so whether it is debian's own build was not established");
  fs.content["/etc/os-release"] = "ID=arch\n";
  EXPECT_EQ(
      ask("/usr/bin/curl").not_assessed,
      "curl names no CA file - which file that is, this program knows only for the packages of almalinux, alpine, centos, debian, fedora, rhel, rocky and ubuntu, and this distribution is \"arch\"");
  fs.content["/etc/os-release"] = "ID=debian\n";
  // With the debian bundle gone and a different store present, the two files differ and the row
  // stays open.
  fs.content.erase("/etc/ssl/certs/ca-certificates.crt");
  fs.content["/etc/ssl/cert.pem"] = "other";
  EXPECT_EQ(
      ask("/usr/bin/curl").not_assessed,
      "curl names no CA file - debian's packages are built to read /etc/ssl/certs/ca-certificates.crt, and the platform's own store here is /etc/ssl/cert.pem, which is not the same file as /etc/ssl/certs/ca-certificates.crt");
}

TEST(PackageDatabases, ApkRecordsAndRpmExitCodes) {
  fake::Files fs;
  fs.content = {
      {"/lib/apk/db/installed",
       "P:busybox\nF:usr/bin\nR:curl\n\nP:curl\nV:8\nF:usr/lib\nR:libcurl.so.4\nF:usr/bin\nR:curl\n"}};
  Ports ports{fs.Source(), nullptr, nullptr};
  // Records are separated by a blank line, and each R: line names a file in the last F: folder. So
  // busybox owns usr/bin/curl but not usr/lib/libcurl.so.4.
  EXPECT_EQ(Apk().owns(Context(), ports, "curl", "/usr/bin/curl"), true);
  EXPECT_EQ(Apk().owns(Context(), ports, "busybox", "/usr/lib/libcurl.so.4"), false);
  EXPECT_EQ(Apk().owns(Context(), ports, "curl", "/usr/bin/wget"), false);
  std::vector<std::string> asked;
  // The fake runner records the command and exits with 0 only for /usr/bin/curl. Rpm's answer
  // follows that exit code, with the path passed after "--".
  ports.run = [&](const Context&, const std::string& exe,
                  const std::vector<std::string>& args) -> Result<Output> {
    asked = args;
    asked.insert(asked.begin(), exe);
    return Output{"", "", args.back() == "/usr/bin/curl" ? 0 : 1, false};
  };
  EXPECT_EQ(Rpm().owns(Context(), ports, "curl", "/usr/bin/curl"), true);
  EXPECT_EQ(asked, (std::vector<std::string>{"/usr/bin/rpm", "-qf", "--", "/usr/bin/curl"}));
  EXPECT_EQ(Rpm().owns(Context(), ports, "curl", "/opt/curl"), false);
}

}  // namespace
}  // namespace lv::probe
