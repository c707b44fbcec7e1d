// git's configuration read from files in memory, and the row the probe makes of it: nothing here
// runs git or needs a platform's own files, so it runs on every platform.
#include "adapter/gitprobe/git.h"

#include <gtest/gtest.h>

#include "adapter/file/errors.h"
#include "adapter/gitprobe/world_test.h"

namespace lv::gitprobe {
namespace {

using fixture::Slashed;
using fixture::World;
using namespace probe::mint;

// The settings in one line: each decisive key set as name=value@level, then any unreadable reason.
std::string Summary(const Settings& s) {
  // Only five settings appear, in this order, each as name=value@level with single spaces between;
  // use_ca_info and the conditional map are left out, so an empty result means none of the five is
  // set and nothing was unreadable.
  std::string out;
  auto add = [&](const char* name, const Setting& v) {
    if (v.set) out += std::string(out.empty() ? "" : " ") + name + "=" + v.value + "@" + v.level;
  };
  add("backend", s.backend);
  add("cainfo", s.ca_info);
  add("capath", s.ca_path);
  add("verify", s.verify);
  add("revoke", s.check_revoke);
  if (s.unreadable) out += std::string(out.empty() ? "" : " ") + "unreadable: " + *s.unreadable;
  return out;
}

// One settings case: files by path, environment variables by name, and the wanted Summary;
// platform is linux unless a case names another.
struct SettingsCase {
  std::string name;
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> vars;
  std::string want;
  std::string platform = "linux";
};

void Check(const SettingsCase& c) {
  SCOPED_TRACE(c.name);
  probe::fake::Files fs;
  fs.content = c.files;
  // /locked is set to fail with a permission error, so any case naming it sees a file that cannot
  // be read.
  fs.failing.emplace("/locked", Error::Of(file::kErrPermission, "open /locked: permission denied"));
  // A variable the case does not list is unset, not empty.
  Lookup lookup = [&](const std::string& name) -> std::optional<std::string> {
    auto it = c.vars.find(name);
    return it == c.vars.end() ? std::nullopt : std::optional(it->second);
  };
  // The system file passed in is /etc/gitconfig, so a case that wants another sets
  // GIT_CONFIG_SYSTEM.
  EXPECT_EQ(Summary(ReadSettings(fs.Source(), EnvironmentFrom(lookup, c.platform), "/etc/gitconfig")),
            c.want);
}

// system, then the XDG file, then ~/.gitconfig, then the command pairs: the last one read wins.
TEST(GitSettings, ReadingOrder) {
  // HOME is the only variable most cases need; with it the XDG file is /home/u/.config/git/config
  // and the global one /home/u/.gitconfig.
  const std::map<std::string, std::string> home{{"HOME", "/home/u"}};
  // Each case appends its value to this, and the level in the result names which layer won. A key
  // with no "=" unsets the backend but reads as true for sslVerify, and a command pair's key
  // matches whatever its letter case. A GIT_CONFIG_NOSYSTEM that is not a boolean, a count that is
  // not a number, and a key with no section each stop reading with their own sentence.
  const std::string backend = "[http]\n\tsslBackend = ";
  // clang-format off
  for (const auto& c : std::vector<SettingsCase>{
      {"system only", {{"/etc/gitconfig", backend + "openssl\n"}}, home, "backend=openssl@system"},
      {"global over system", {{"/etc/gitconfig", backend + "openssl\n"}, {"/home/u/.gitconfig", backend + "gnutls\n"}}, home, "backend=gnutls@global"},
      {"~/.gitconfig over the XDG file", {{"/home/u/.config/git/config", backend + "openssl\n"}, {"/home/u/.gitconfig", backend + "gnutls\n"}}, home, "backend=gnutls@global"},
      {"XDG_CONFIG_HOME moves the XDG file", {{"/x/git/config", backend + "openssl\n"}, {"/home/u/.config/git/config", backend + "gnutls\n"}}, {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/x"}}, "backend=openssl@global"},
      {"a key standing alone unsets the backend", {{"/etc/gitconfig", backend + "openssl\n"}, {"/home/u/.gitconfig", "[http]\n\tsslBackend\n\tsslVerify\n"}}, home, "verify=true@global"},
      {"the command pairs win", {{"/home/u/.gitconfig", backend + "gnutls\n"}}, {{"HOME", "/home/u"}, {"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "Http.SSLBackend"}, {"GIT_CONFIG_VALUE_0", "openssl"}}, "backend=openssl@command"},
      {"GIT_CONFIG_NOSYSTEM skips the system file", {{"/etc/gitconfig", backend + "openssl\n"}}, {{"HOME", "/home/u"}, {"GIT_CONFIG_NOSYSTEM", "yes"}}, ""},
      {"GIT_CONFIG_NOSYSTEM that is no boolean", {}, {{"GIT_CONFIG_NOSYSTEM", "maybe"}}, "unreadable: GIT_CONFIG_NOSYSTEM is \"maybe\", which this program does not read as true or false"},
      {"GIT_CONFIG_SYSTEM replaces the system file", {{"/etc/gitconfig", backend + "openssl\n"}, {"/s", backend + "gnutls\n"}}, {{"GIT_CONFIG_SYSTEM", "/s"}}, "backend=gnutls@system"},
      {"GIT_CONFIG_GLOBAL replaces both global files", {{"/g", backend + "gnutls\n"}, {"/home/u/.gitconfig", "[http]\n\tsslVerify = no\n"}}, {{"HOME", "/home/u"}, {"GIT_CONFIG_GLOBAL", "/g"}}, "backend=gnutls@global"},
      {"a broken pair count", {}, {{"GIT_CONFIG_COUNT", "x"}}, "unreadable: GIT_CONFIG_COUNT is \"x\", which git does not read as a count, and it stops there"},
      {"a pair key git refuses", {}, {{"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "nodot"}, {"GIT_CONFIG_VALUE_0", "v"}}, "unreadable: GIT_CONFIG_KEY_0 is \"nodot\", which has no section, and git stops there"},
  }) {
    // clang-format on
    Check(c);
  }
}

// What the files say and how: byte order mark, CR LF, includes, paths and the files that cannot be read.
TEST(GitSettings, FilesAndIncludes) {
  // The byte order mark and CR LF are dropped; a relative include is found beside the including
  // file, and ~ expands with HOME. A missing optional path is dropped, and one that exists keeps
  // its path without the prefix. A file including itself stops at the depth limit. A system file
  // that cannot be read stops reading, a global one is passed over, and a syntax error discards
  // even the sslVerify = false read before it.
  const std::map<std::string, std::string> home{{"HOME", "/home/u"}};
  // clang-format off
  for (const auto& c : std::vector<SettingsCase>{
      {"byte order mark and CR LF", {{"/etc/gitconfig", "\xEF\xBB\xBF[http]\r\n\tsslBackend = openssl\r\n"}}, home, "backend=openssl@system"},
      {"a relative include beside its file, ~ expanded", {{"/home/u/.gitconfig", "[include]\n path = inc/ca.inc\n"}, {"/home/u/inc/ca.inc", "[http]\n sslCAInfo = ~/ca.pem\n"}}, home, "cainfo=/home/u/ca.pem@global"},
      {"an optional file that is not there", {{"/home/u/.gitconfig", "[http]\n sslCAInfo = :(optional)/none.pem\n"}}, home, ""},
      {"an optional file that is there", {{"/home/u/.gitconfig", "[http]\n sslCAInfo = :(optional)/ca.pem\n"}, {"/ca.pem", ""}}, home, "cainfo=/ca.pem@global"},
      {"a file under git's prefix", {{"/home/u/.gitconfig", "[http]\n sslCAInfo = %(prefix)/ca.pem\n"}}, home, "unreadable: /home/u/.gitconfig sets http.sslCAInfo to \"%(prefix)/ca.pem\", and that is under git's install prefix, which this program does not follow"},
      {"a CA file with no value", {{"/home/u/.gitconfig", "[http]\n sslCAInfo\n"}}, home, "unreadable: /home/u/.gitconfig sets http.sslCAInfo with no value, and git stops there"},
      {"~ with no home", {{"/etc/gitconfig", "[http]\n sslCAPath = ~/certs\n"}}, {}, "unreadable: /etc/gitconfig sets http.sslCAPath to \"~/certs\", and git has no home directory to expand ~ with, and it stops there"},
      {"a file that includes itself", {{"/home/u/.gitconfig", "[include]\n path = /home/u/.gitconfig\n"}}, home, "unreadable: /home/u/.gitconfig is included more than 10 deep, and git stops there"},
      {"a system file that cannot be read", {}, {{"GIT_CONFIG_SYSTEM", "/locked"}}, "unreadable: /locked could not be read to the end: open /locked: permission denied"},
      {"a global file that cannot be read is passed over", {}, {{"GIT_CONFIG_GLOBAL", "/locked"}}, ""},
      {"a syntax error stops git, and what came before it counts for nothing", {{"/etc/gitconfig", "[http]\n sslVerify = false\n[bad\n"}}, home, "unreadable: line 3 of /etc/gitconfig is not configuration git can read, and git stops there"},
  }) {
    // clang-format on
    Check(c);
  }
}

// git for Windows: its home from HOME, else HOMEDRIVE and HOMEPATH, else USERPROFILE, and its paths
// joined with '\'.
TEST(GitSettings, WindowsHome) {
  // "off" stays as written, since Summary shows raw values. HOMEDRIVE and HOMEPATH are taken when
  // they spell USERPROFILE, whatever the letter case, and set aside when they point at System32
  // under SystemRoot; anywhere else leaves two possible homes and reading stops. A doubled
  // backslash in a file is one backslash in the value, and the last case keeps the linux platform,
  // where USERPROFILE is not read.
  const std::string verify = "[http]\n\tsslVerify = off\n";
  // clang-format off
  for (const auto& c : std::vector<SettingsCase>{
      {"USERPROFILE", {{"C:\\Users\\u\\.gitconfig", verify}}, {{"USERPROFILE", "C:\\Users\\u"}}, "verify=off@global", "windows"},
      {"the XDG file under USERPROFILE", {{"C:\\Users\\u\\.config\\git\\config", verify}}, {{"USERPROFILE", "C:\\Users\\u"}}, "verify=off@global", "windows"},
      {"HOMEDRIVE and HOMEPATH that are USERPROFILE", {{"C:\\Users\\u\\.gitconfig", verify}}, {{"HOMEDRIVE", "C:"}, {"HOMEPATH", "\\Users\\u"}, {"USERPROFILE", "c:\\users\\U"}}, "verify=off@global", "windows"},
      {"HOMEDRIVE and HOMEPATH at System32 give way to USERPROFILE", {{"C:\\Users\\u\\.gitconfig", verify}}, {{"HOMEDRIVE", "C:"}, {"HOMEPATH", "\\Windows\\System32"}, {"SystemRoot", "C:\\Windows"}, {"USERPROFILE", "C:\\Users\\u"}}, "verify=off@global", "windows"},
      {"HOMEDRIVE and HOMEPATH elsewhere", {}, {{"HOMEDRIVE", "H:"}, {"HOMEPATH", "\\"}, {"USERPROFILE", "C:\\Users\\u"}}, "unreadable: git's home directory is H:\\ when that is a directory and C:\\Users\\u otherwise, and this program does not look which - the first may be on a network share", "windows"},
      {"a relative include (backslashes escaped, as git wants) joined with a backslash", {{"C:\\Users\\u\\.gitconfig", "[include]\n path = inc\\\\ca.inc\n"}, {"C:\\Users\\u\\inc\\ca.inc", "[http]\n sslCAInfo = D:\\\\ca.pem\n"}}, {{"USERPROFILE", "C:\\Users\\u"}}, "cainfo=D:\\ca.pem@global", "windows"},
      {"git on Linux reads no USERPROFILE", {{"C:\\Users\\u\\.gitconfig", verify}}, {{"USERPROFILE", "C:\\Users\\u"}}, ""},
  }) {
    // clang-format on
    Check(c);
  }
}

TEST(GitProbe, TheCAFileTheConfigurationNames) {
  World w;
  // Three layers meet: the system file sets gnutls behind a byte order mark and CR LF, the XDG
  // file's lone key unsets it, and ~/.gitconfig includes a file that names ~/ca.pem, which holds
  // the World's root certificate.
  w.fs.content = {{"/etc/gitconfig", "\xEF\xBB\xBF[http]\r\n\tsslBackend = gnutls\r\n"},
                  {"/home/u/.config/git/config", "[http]\n sslBackend\n"},  // standing alone: unset again
                  {"/home/u/.gitconfig", "[include]\n path = inc/ca.inc\n"},
                  {"/home/u/inc/ca.inc", "[http]\n sslCAInfo = ~/ca.pem\n"},
                  {"/home/u/ca.pem", Pem(w.root)}};
  auto row = w.Row();
  EXPECT_EQ(Slashed(row.instance), "/usr/bin/git");
  // No backend is left, so on Linux the named file decides and the row takes the file form.
  EXPECT_EQ(row.backend, "");
  EXPECT_EQ(row.store_form, report::kFormFile);
  EXPECT_EQ(Slashed(row.store_path), "/home/u/ca.pem");
  // The bundle holds the chain's root, so the chain is trusted.
  EXPECT_EQ(row.trusts_presented_chain, true);
  // The git binary was found on PATH, so the row is selected by it.
  EXPECT_EQ(*row.selected_by, std::vector<std::string>{"PATH"});

  // The environment's file wins over the configuration's.
  w.vars["GIT_SSL_CAINFO"] = "/other.pem";
  // The environment's bundle holds a different certificate, so the same chain now fails as coming
  // from an unknown authority.
  w.fs.content["/other.pem"] = Pem(w.other);
  row = w.Row();
  EXPECT_EQ(Slashed(row.store_path), "/other.pem");
  EXPECT_EQ(row.trusts_presented_chain, false);
  EXPECT_EQ(row.trust_failure, report::kFailureUnknownAuthority);

  // The command pairs come last and win.
  w.vars.insert({{"GIT_CONFIG_COUNT", "1"},
                 {"GIT_CONFIG_KEY_0", "HTTP.sslBackend"},
                 {"GIT_CONFIG_VALUE_0", "schannel"}});
  // The mixed-case key still names http.sslBackend, and schannel on Linux stops git, reported at
  // the command level.
  EXPECT_EQ(
      w.Row().not_assessed,
      "http.sslBackend is schannel at the command level, a backend libcurl has only on Windows, so git stops before it connects");
}

// Every case leaves the row not assessed and the chain untrusted, each with its own sentence:
// verification off, conditional settings, unreadable configuration, named files and directories,
// unknown backends and schannel.
TEST(GitProbe, WhatLeavesTheRowOpen) {
  struct Case {
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> vars;
    std::string want;
    std::string platform = "linux";
  };
  const std::string schannel = "[http]\nsslBackend = schannel\nschannelCheckRevoke = best-effort\n";
  // clang-format off
  for (const auto& c : std::vector<Case>{
      {{{"/home/u/.gitconfig", "[http]\n\tsslVerify = false\n"}}, {},
       "http.sslVerify is false at the global level, so git does not verify the server's certificate at all and no store decides what it makes of the chain"},
      {{}, {{"GIT_SSL_NO_VERIFY", ""}},
       "GIT_SSL_NO_VERIFY is set, so git does not verify the server's certificate at all and no store decides what it makes of the chain"},
      {{{"/home/u/.gitconfig", "[http]\n\tsslVerify = maybe\n"}}, {},
       "http.sslVerify is \"maybe\" at the global level, which this program does not read as true or false"},
      {{{"/home/u/.gitconfig", "[http \"https://a.test/\"]\n\tsslCAInfo = /ca.pem\n"}}, {},
       "/home/u/.gitconfig sets http.sslCAInfo for https://a.test/ only, and whether that is the address being diagnosed is not checked here"},
      {{{"/home/u/.gitconfig", "[includeIf \"gitdir:~/w/\"]\n\tpath = /w.inc\n"}, {"/w.inc", "[http]\nsslBackend = openssl\n"}}, {},
       "/home/u/.gitconfig includes \"/w.inc\" only when \"gitdir:~/w/\" holds, and /w.inc sets http.sslBackend there"},
      {{{"/etc/gitconfig", "\xEF\xBB[http]\n"}}, {},
       "this install's configuration could not be read in full, so what it points at is unknown: line 1 of /etc/gitconfig is not configuration git can read, and git stops there"},
      {{}, {{"GIT_CONFIG_COUNT", "2"}, {"GIT_CONFIG_KEY_0", "a.b"}, {"GIT_CONFIG_VALUE_0", "c"}},
       "this install's configuration could not be read in full, so what it points at is unknown: GIT_CONFIG_COUNT is 2 and pair 1 of it is not set, and git stops there"},
      {{}, {{"GIT_CONFIG_PARAMETERS", "'http.sslverify'='false'"}},
       "this install's configuration could not be read in full, so what it points at is unknown: GIT_CONFIG_PARAMETERS is set, which carries configuration git was given with -c, and this program does not read it"},
      {{{"/home/u/.gitconfig", "[http]\nsslCAInfo = ~other/ca.pem\n"}}, {},
       "this install's configuration could not be read in full, so what it points at is unknown: /home/u/.gitconfig sets http.sslCAInfo to \"~other/ca.pem\", and that names another account's home directory, which this program does not look up"},
      {{{"/g", "[http]\nsslBackend = openssl\n"}}, {{"GIT_CONFIG_GLOBAL", "/g"}},
       "git is set to use openssl and neither http.sslCAInfo nor GIT_SSL_CAINFO names a file, so the bundle it would read is its build-time default"},
      {{{"/home/u/.gitconfig", "[http]\nsslCAPath = /certs\n"}}, {},
       "http.sslCAPath names the directory /certs, which git hands its libcurl beside any CA file, and which certificates there count depends on the TLS library it was built with, which this program does not check"},
      {{{"/home/u/.gitconfig", "[http]\nsslCAInfo =\n"}}, {},
       "http.sslCAInfo is set and empty, which git hands its libcurl as the name of a file, and what the library then reads was not established"},
      {{{"/home/u/.gitconfig", "[http]\nsslBackend = wolfssl\n"}}, {},
       "http.sslBackend is \"wolfssl\" at the global level, which this program does not know how to follow"},
      // "best-effort" is a revocation mode only git for Windows knows.
      {{{"/g", schannel}}, {{"GIT_CONFIG_GLOBAL", "/g"}},
       "http.schannelCheckRevoke is \"best-effort\" at the global level, and git stops on a value it cannot read"},
      {{{"/g", schannel}}, {{"GIT_CONFIG_GLOBAL", "/g"}},
       "this install is configured to use the platform store, which the system-store probe answers", "windows"},
      {{}, {}, "git names no http.sslBackend, so it uses the one libcurl was built with, and the store that build reads is compiled into it", "windows"},
  }) {
    // clang-format on
    SCOPED_TRACE(c.want);
    World w;
    w.platform = c.platform;
    w.fs.content = c.files;
    w.vars.insert(c.vars.begin(), c.vars.end());
    // The last case, with no configuration on Windows, gets the no-backend sentence because the
    // deferral to the platform's bundle applies only on Linux.
    auto row = w.Row();
    EXPECT_EQ(Slashed(row.not_assessed), c.want);  // the system file is found by a path the host spells
    // No case may leave the chain trusted, whatever its sentence.
    EXPECT_FALSE(row.trusts_presented_chain);
  }
}

}  // namespace
}  // namespace lv::gitprobe
