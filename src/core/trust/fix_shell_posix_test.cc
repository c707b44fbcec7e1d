// The fix commands handed to POSIX shells, run by a real one: each path, whatever it holds, must reach
// the command as one word, exactly, and nothing in it may run.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/trust/fake_test.h"

namespace lv::trust {
namespace {

namespace fs = std::filesystem;
using fake::InFile;
using fake::Store;

// Folder names a user's files could carry; each is made under a fresh folder of its own.
const std::vector<std::string> kNames{
    "plain",     "with space", "it's",        "say \"hi\"", "$HOME",     "`id`",     "$(touch pwned)",
    "a;touch b", "a&&b|c",     "back\\slash", "*?[x]",      "-rf",       "~tilde",   "!bang#hash",
    "'''",       "\\'",        "caf\xc3\xa9", "a'b\"c$d`e", "trailing ", " leading", "%PATH%"};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Runs the line with /bin/sh -c, as a user pasting it would; returns the exit status.
int Sh(const std::string& line, const fs::path& cwd) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Replace(std::string s, const std::string& what, const std::string& with) {
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
  return s;
}

// Everything under the folder, so a command that made anything beside its target is caught.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(e.path().lexically_relative(dir));
  std::sort(out.begin(), out.end());
  return out;
}

fs::path Fresh(const std::string& name) {
  fs::path base = fs::path(testing::TempDir()) / ("lv-fix-shell-" + std::to_string(getpid()));
  fs::path dir = base / std::to_string(std::hash<std::string>{}(name));
  fs::remove_all(dir);
  fs::create_directories(dir / name);
  return dir;
}

const std::string kPEM = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";

TEST(FixInAShell, AppendingReachesExactlyTheNamedBundle) {
  const Machine linux{"linux", "/nonexistent-home", std::nullopt};
  for (const auto& name : kNames) {
    fs::path dir = Fresh(name);
    fs::path bundle = dir / name / "ca bundle.crt";
    Write(bundle, "existing\n");
    Write(dir / "cert.pem", kPEM);
    for (const auto& runtime : {"curl", "git", "system-store"}) {
      auto [fix, why] = FixFor(true, false, linux, InFile(Store(runtime, "x", false), bundle.string()));
      ASSERT_TRUE(fix) << name << ": " << why;
      auto before = Listing(dir);
      // The user puts the certificate's path in place of the placeholder, inside the quotes given.
      EXPECT_EQ(Sh(Replace(fix->command, "<certificate.pem>", (dir / "cert.pem").string()), dir), 0)
          << fix->command;
      EXPECT_EQ(Slurp(bundle), "existing\n" + kPEM) << runtime << " " << fix->command;
      EXPECT_EQ(Listing(dir), before) << fix->command;
      Write(bundle, "existing\n");
    }
  }
}

TEST(FixInAShell, KeytoolGetsEachArgumentWhole) {
  const Machine linux{"linux", "/nonexistent-home", std::nullopt};
  for (const auto& name : kNames) {
    fs::path dir = Fresh(name);
    fs::path root = dir / name / "jdk 21";
    fs::create_directories(root / "bin");
    fs::create_directories(root / "lib" / "security");
    Write(root / "lib" / "security" / "cacerts", "store");
    // A keytool that writes down the arguments it was given, one per line.
    fs::path keytool = root / "bin" / "keytool";
    Write(keytool,
          "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n");
    chmod(keytool.c_str(), 0755);
    auto store =
        InFile(Store("java", root.string() + "/", false), (root / "lib" / "security" / "cacerts").string());
    auto [fix, why] = FixFor(true, false, linux, store);
    ASSERT_TRUE(fix) << name << ": " << why;
    auto line = Replace(Replace(fix->command, "<alias>", "lab root"), "<certificate.pem>", "/tmp/ca.pem");
    EXPECT_EQ(Sh(line, dir), 0) << line;
    EXPECT_EQ(Slurp(root / "bin" / "args"),
              "-importcert\n-trustcacerts\n-keystore\n" + store.store_path +
                  "\n-storepass\nchangeit\n-alias\nlab root\n-file\n/tmp/ca.pem\n")
        << line;
  }
}

TEST(FixInAShell, ControlCharactersGetNoCommandAtAll) {
  const Machine linux{"linux", "/nonexistent-home", std::nullopt};
  for (std::string bad :
       {"/srv/a\nb/ca.pem", "/srv/a\tb/ca.pem", "/srv/\x1b[31m/ca.pem", "/srv/a\x7f/ca.pem"}) {
    auto [fix, why] = FixFor(true, false, linux, InFile(Store("curl", "x", false), bad));
    EXPECT_FALSE(fix);
    EXPECT_TRUE(why.starts_with("no command is offered for it: the path holds a character")) << why;
  }
}

}  // namespace
}  // namespace lv::trust
