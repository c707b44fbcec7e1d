#include <gtest/gtest.h>

#include "core/trust/fake_test.h"

namespace lv::trust {
namespace {

using fake::InFile;
using fake::Store;

const Machine kLinux{"linux", "/home/ada", ""};
const Machine kWindows{"windows", "C:\\Users\\Ada", ""};

TEST(Quote, ShellsOfEachPlatform) {
  EXPECT_EQ(quoteFor("linux", "/opt/it's/ca.pem"), "'/opt/it'\\''s/ca.pem'");
  EXPECT_EQ(quoteFor("windows", "C:\\ca.pem"), "\"C:\\ca.pem\"");
  for (std::string bad : {std::string("a\nb"), std::string("a\x7f")}) {
    EXPECT_FALSE(quoteFor("linux", bad));
    EXPECT_FALSE(quoteFor("windows", bad));
  }
  for (std::string bad : {"100%", "a\"b", "$x", "`x`"}) {
    EXPECT_FALSE(quoteFor("windows", bad)) << bad;
    EXPECT_TRUE(quoteFor("linux", bad)) << bad;
  }
}

TEST(Append, OnlyWhenTheFileEndsWithALineBreak) {
  EXPECT_EQ(appendPEM("/etc/ca.pem", report::FileEnd::kLineFeed, "linux").first,
            "cat '<certificate.pem>' >> '/etc/ca.pem'");
  EXPECT_EQ(appendPEM("C:\\ca.pem", report::FileEnd::kLineFeed, "windows").first,
            "cmd /c copy /b \"C:\\ca.pem\"+\"<certificate.pem>\" \"C:\\ca.pem\"");
  EXPECT_TRUE(
      appendPEM("/etc/ca.pem", report::FileEnd::kNoLineFeed, "linux")
          .second.starts_with("no command is offered for it: the file does not end with a line break"));
  EXPECT_TRUE(appendPEM("/etc/ca.pem", report::FileEnd::kUnknown, "linux")
                  .second.starts_with(
                      "no command is offered for it: a certificate appended to the file starts a line"));
  // Quoting is judged before the end of the file.
  EXPECT_TRUE(appendPEM("C:\\100%\\ca.pem", report::FileEnd::kNoLineFeed, "windows")
                  .second.starts_with("no command is offered for it: the path holds a character"));
}

TEST(Within, HomeComparisons) {
  EXPECT_TRUE(within("c:/users/ada/ca.pem", "C:\\Users\\Ada\\", "windows"));
  EXPECT_FALSE(within("/home/ada2/ca.pem", "/home/ada", "linux"));
  EXPECT_FALSE(within("/Home/ada/ca.pem", "/home/ada", "linux"));
  EXPECT_TRUE(within("/home/ada", "/home/ada/", "linux"));
}

TEST(Fix, OfferedOnlyForAnUnknownAuthorityThatAnAnchorWouldClose) {
  auto git = InFile(Store("git", "2.43", false), "/usr/share/git/ca.pem");
  EXPECT_FALSE(fixFor(false, false, kLinux, git).first);  // a broken chain: an anchor is not the remedy
  EXPECT_TRUE(fixFor(false, true, kLinux, git).first);
  auto expired = InFile(Store("git", "2.43", false, report::FailureExpired), "/usr/share/git/ca.pem");
  auto none = fixFor(true, true, kLinux, expired);
  EXPECT_FALSE(none.first);
  EXPECT_EQ(none.second, "");

  auto fix = *fixFor(true, false, kLinux, git).first;
  EXPECT_TRUE(fix.RequiresElevation);
  EXPECT_EQ(fix.Elevation,
            "this store is outside this account's own files, so it belongs to every account on the machine");
  EXPECT_EQ(*fix.Placeholders, (std::vector<std::string>{"<certificate.pem>"}));
  EXPECT_TRUE(fix.Caveat.starts_with("whatever maintains this bundle"));
  auto mine = InFile(Store("curl", "8.5", false), "/home/ada/ca.pem");
  EXPECT_FALSE(fixFor(true, false, kLinux, mine).first->RequiresElevation);
  EXPECT_TRUE(fixFor(true, false, Machine{"linux", "", ""}, mine).first->RequiresElevation);
  auto midLine = git;
  midLine.FileEnd = report::FileEnd::kNoLineFeed;
  EXPECT_TRUE(fixFor(true, false, kLinux, midLine)
                  .second.starts_with("no command is offered for it: the file does not end"));
}

TEST(Fix, PlatformStores) {
  auto distro = InFile(Store("system-store", "debian", false), "/etc/ssl/certs/ca-certificates.crt");
  auto fix = *fixFor(true, false, kLinux, distro).first;
  EXPECT_EQ(fix.Command, "cat '<certificate.pem>' >> '/etc/ssl/certs/ca-certificates.crt'");
  EXPECT_NE(fix.Caveat.find("update-ca-certificates"), std::string::npos);
  EXPECT_TRUE(fix.RequiresElevation);

  auto user = Store("system-store", "CurrentUser", false);
  user.StoreForm = report::FormSystem;
  EXPECT_EQ(fixFor(true, false, kWindows, user).first->Command,
            "certutil -user -addstore Root \"<certificate.pem>\"");
  auto machine = user;
  machine.Instance = "LocalMachine";
  auto m = *fixFor(true, false, kWindows, machine).first;
  EXPECT_EQ(m.Command, "certutil -addstore Root \"<certificate.pem>\"");
  EXPECT_TRUE(m.RequiresElevation);
  EXPECT_FALSE(fixFor(true, false, kLinux, user).first);
}

TEST(Fix, Java) {
  auto java = InFile(Store("java", "C:\\Program Files\\Java\\jdk-17\\", false),
                     "C:\\Program Files\\Java\\jdk-17\\lib\\security\\cacerts");
  auto fix = *fixFor(true, false, kWindows, java).first;
  EXPECT_EQ(fix.Command,
            "\"C:\\Program Files\\Java\\jdk-17\\bin\\keytool\" -importcert -trustcacerts -keystore "
            "\"C:\\Program Files\\Java\\jdk-17\\lib\\security\\cacerts\" -storepass changeit -alias "
            "\"<alias>\" -file "
            "\"<certificate.pem>\"");
  EXPECT_EQ(*fix.Placeholders, (std::vector<std::string>{"<alias>", "<certificate.pem>"}));
  EXPECT_TRUE(fix.Caveat.ends_with("PowerShell runs it only with & and a space put before it"));
}

TEST(Fix, NodeAndPip) {
  auto node = Store("node", "v20", false);
  node.PlatformListCloses = true;
  EXPECT_EQ(fixFor(true, false, kLinux, node).first->Command, "export NODE_USE_SYSTEM_CA=1");
  node.PlatformListCloses = false;
  EXPECT_EQ(fixFor(true, false, kWindows, node).first->Command,
            "setx NODE_EXTRA_CA_CERTS \"<certificate.pem>\"");
  Machine extra{"linux", "/home/ada", "extra.pem"};
  EXPECT_TRUE(fixFor(true, false, extra, node).second.find("from which this node read no certificate") !=
              std::string::npos);
  node.SelectedBy = std::vector<std::string>{"NODE_EXTRA_CA_CERTS"};
  EXPECT_TRUE(fixFor(true, false, extra, node).second.find("a relative path") != std::string::npos);
  node.FileEnd = report::FileEnd::kLineFeed;
  extra.NodeExtraCACerts = "/home/ada/extra.pem";
  EXPECT_EQ(fixFor(true, false, extra, node).first->Command,
            "cat '<certificate.pem>' >> '/home/ada/extra.pem'");

  auto pip = InFile(Store("pip", "3.11", false), "/usr/lib/python3/certifi/cacert.pem");
  pip.Variant = "certifi";
  EXPECT_TRUE(fixFor(true, false, kLinux, pip)
                  .second.starts_with("no command is offered for it: this pip trusts the one file"));
  pip.SelectedBy = std::vector<std::string>{"REQUESTS_CA_BUNDLE"};
  EXPECT_TRUE(fixFor(true, false, kLinux, pip).first);
}

}  // namespace
}  // namespace lv::trust
