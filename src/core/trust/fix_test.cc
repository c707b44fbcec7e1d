/*
 * Tests for FixFor and its helpers: how each platform's shell quotes a path, the command that
 * appends a certificate to a bundle, the home-directory comparison that decides elevation, and
 * which fix or refusal reason each runtime family gets. Each test builds a report::TrustStore with
 * fake::Store or fake::InFile, adjusts its fields, and checks the command text, the placeholders,
 * the caveat or the reason. FixFor's first two arguments are chain_complete and closed_elsewhere,
 * as internal.h declares.
 */
#include <gtest/gtest.h>

#include "core/trust/fake_test.h"

namespace lv::trust {
namespace {

using fake::InFile;
using fake::Store;

// Paths under these homes count as the account's own files; node_extra_ca_certs is left unset.
const Machine kLinux{"linux", "/home/ada", std::nullopt};
const Machine kWindows{"windows", "C:\\Users\\Ada", std::nullopt};

// POSIX quoting wraps the text in single quotes and writes each inner ' as '\'' (close the quote,
// add an escaped quote, reopen it). So /opt/it's/ca.pem becomes '/opt/it'\''s/ca.pem'. Windows
// wraps the path in double quotes.
TEST(Quote, ShellsOfEachPlatform) {
  EXPECT_EQ(QuoteFor("linux", "/opt/it's/ca.pem"), "'/opt/it'\\''s/ca.pem'");
  EXPECT_EQ(QuoteFor("windows", "C:\\ca.pem"), "\"C:\\ca.pem\"");
  // A newline or DEL is refused on both platforms, so no command is built from it.
  for (std::string bad : {std::string("a\nb"), std::string("a\x7f")}) {
    EXPECT_FALSE(QuoteFor("linux", bad));
    EXPECT_FALSE(QuoteFor("windows", bad));
  }
  // "%", '"', "$" and "`" are refused only for Windows, where double quotes do not hold them
  // literally; POSIX single quotes do.
  for (std::string bad : {"100%", "a\"b", "$x", "`x`"}) {
    EXPECT_FALSE(QuoteFor("windows", bad)) << bad;
    EXPECT_TRUE(QuoteFor("linux", bad)) << bad;
  }
}

// On Windows the bundle is rebuilt with copy /b: the old bundle plus the certificate are written
// back onto the bundle's own path.
TEST(Append, OnlyWhenTheFileEndsWithALineBreak) {
  EXPECT_EQ(AppendPem("/etc/ca.pem", report::FileEnd::kLineFeed, "linux").first,
            "cat '<certificate.pem>' >> '/etc/ca.pem'");
  EXPECT_EQ(AppendPem("C:\\ca.pem", report::FileEnd::kLineFeed, "windows").first,
            "cmd /c copy /b \"C:\\ca.pem\"+\"<certificate.pem>\" \"C:\\ca.pem\"");
  // A last line with no line break, or an end that is unknown, gives a reason in place of a
  // command.
  EXPECT_TRUE(
      AppendPem("/etc/ca.pem", report::FileEnd::kNoLineFeed, "linux")
          .second.starts_with("no command is offered for it: the file does not end with a line break"));
  EXPECT_TRUE(AppendPem("/etc/ca.pem", report::FileEnd::kUnknown, "linux")
                  .second.starts_with(
                      "no command is offered for it: a certificate appended to the file starts a line"));
  // Quoting is judged before the end of the file.
  EXPECT_TRUE(AppendPem("C:\\100%\\ca.pem", report::FileEnd::kNoLineFeed, "windows")
                  .second.starts_with("no command is offered for it: the path holds a character"));
}

// Windows compares without regard to case and treats "/" and "\" alike. Linux compares case by
// case and needs a separator boundary, so /home/ada2 is not inside /home/ada. A path equal to the
// directory, even one written with a trailing slash, counts as inside it.
TEST(Within, HomeComparisons) {
  EXPECT_TRUE(Within("c:/users/ada/ca.pem", "C:\\Users\\Ada\\", "windows"));
  EXPECT_FALSE(Within("/home/ada2/ca.pem", "/home/ada", "linux"));
  EXPECT_FALSE(Within("/Home/ada/ca.pem", "/home/ada", "linux"));
  EXPECT_TRUE(Within("/home/ada", "/home/ada/", "linux"));
}

// An incomplete chain gets a fix only when closed_elsewhere is true. An expired failure gets
// neither a fix nor a reason: the reason string is empty.
TEST(Fix, OfferedOnlyForAnUnknownAuthorityThatAnAnchorWouldClose) {
  auto git = InFile(Store("git", "2.43", false), "/usr/share/git/ca.pem");
  EXPECT_FALSE(FixFor(false, false, kLinux, git).first);  // a broken chain: an anchor is not the remedy
  EXPECT_TRUE(FixFor(false, true, kLinux, git).first);
  auto expired = InFile(Store("git", "2.43", false, report::kFailureExpired), "/usr/share/git/ca.pem");
  auto none = FixFor(true, true, kLinux, expired);
  EXPECT_FALSE(none.first);
  EXPECT_EQ(none.second, "");

  // /usr/share/git lies outside /home/ada, so the fix asks for elevation and names the single
  // placeholder.
  auto fix = *FixFor(true, false, kLinux, git).first;
  EXPECT_TRUE(fix.requires_elevation);
  EXPECT_EQ(fix.elevation,
            "this store is outside this account's own files, so it belongs to every account on the machine");
  EXPECT_EQ(*fix.placeholders, (std::vector<std::string>{"<certificate.pem>"}));
  EXPECT_TRUE(fix.caveat.starts_with("whatever maintains this bundle"));
  // A bundle under the home needs no elevation. With the home unknown, the same bundle does need
  // it.
  auto mine = InFile(Store("curl", "8.5", false), "/home/ada/ca.pem");
  EXPECT_FALSE(FixFor(true, false, kLinux, mine).first->requires_elevation);
  EXPECT_TRUE(
      FixFor(true, false, Machine{"linux", std::nullopt, std::nullopt}, mine).first->requires_elevation);
  // Only file_end changes here, so the refusal comes from the file's end alone.
  auto mid_line = git;
  mid_line.file_end = report::FileEnd::kNoLineFeed;
  EXPECT_TRUE(FixFor(true, false, kLinux, mid_line)
                  .second.starts_with("no command is offered for it: the file does not end"));
}

// A distro bundle is appended to like any other file, with a caveat naming update-ca-certificates.
TEST(Fix, PlatformStores) {
  auto distro = InFile(Store("system-store", "debian", false), "/etc/ssl/certs/ca-certificates.crt");
  auto fix = *FixFor(true, false, kLinux, distro).first;
  EXPECT_EQ(fix.command, "cat '<certificate.pem>' >> '/etc/ssl/certs/ca-certificates.crt'");
  EXPECT_NE(fix.caveat.find("update-ca-certificates"), std::string::npos);
  EXPECT_TRUE(fix.requires_elevation);

  // With kFormSystem on Windows, CurrentUser gets certutil -user and LocalMachine drops -user and
  // needs elevation. The same store on Linux gets no fix.
  auto user = Store("system-store", "CurrentUser", false);
  user.store_form = report::kFormSystem;
  EXPECT_EQ(FixFor(true, false, kWindows, user).first->command,
            "certutil -user -addstore Root \"<certificate.pem>\"");
  auto machine = user;
  machine.instance = "LocalMachine";
  auto m = *FixFor(true, false, kWindows, machine).first;
  EXPECT_EQ(m.command, "certutil -addstore Root \"<certificate.pem>\"");
  EXPECT_TRUE(m.requires_elevation);
  EXPECT_FALSE(FixFor(true, false, kLinux, user).first);
}

// The keytool path is the installation directory plus bin\keytool. The installation's own cacerts
// uses the password changeit.
TEST(Fix, Java) {
  auto java = InFile(Store("java", "C:\\Program Files\\Java\\jdk-17\\", false),
                     "C:\\Program Files\\Java\\jdk-17\\lib\\security\\cacerts");
  auto fix = *FixFor(true, false, kWindows, java).first;
  EXPECT_EQ(
      fix.command,
      "\"C:\\Program Files\\Java\\jdk-17\\bin\\keytool\" -importcert -trustcacerts -keystore \"C:\\Program Files\\Java\\jdk-17\\lib\\security\\cacerts\" -storepass changeit -alias \"<alias>\" -file \"<certificate.pem>\"");
  EXPECT_EQ(*fix.placeholders, (std::vector<std::string>{"<alias>", "<certificate.pem>"}));
  EXPECT_TRUE(fix.caveat.ends_with("PowerShell runs it only with & and a space put before it"));

  // A store the Java options name: its type, and its password asked for rather than shown.
  auto named = InFile(Store("java", "/usr/lib/jvm/jdk-21", false), "/home/ada/trust.p12");
  // Selection through JAVA_TOOL_OPTIONS combined with the Machine's PKCS12 type adds -storetype
  // and a <store-password> placeholder, which is listed first. With kLinux's empty type there is
  // no -storetype.
  named.selected_by = std::vector<std::string>{"PATH", "JAVA_TOOL_OPTIONS"};
  Machine typed{"linux", "/home/ada", std::nullopt, "PKCS12"};
  auto own = *FixFor(true, false, typed, named).first;
  EXPECT_EQ(
      own.command,
      "'/usr/lib/jvm/jdk-21/bin/keytool' -importcert -trustcacerts -keystore '/home/ada/trust.p12' -storetype 'PKCS12' -storepass '<store-password>' -alias '<alias>' -file '<certificate.pem>'");
  EXPECT_EQ(*own.placeholders,
            (std::vector<std::string>{"<store-password>", "<alias>", "<certificate.pem>"}));
  EXPECT_FALSE(own.requires_elevation);
  EXPECT_TRUE(own.caveat.find("<store-password>") != std::string::npos);
  EXPECT_EQ(FixFor(true, false, kLinux, named).first->command.find("-storetype"), std::string::npos);
  // The type alone names no store: the installation's own keeps its usual line.
  auto cacerts =
      InFile(Store("java", "/usr/lib/jvm/jdk-21", false), "/usr/lib/jvm/jdk-21/lib/security/cacerts");
  // The type without a named store leaves the cacerts line unchanged, changeit included.
  EXPECT_TRUE(
      FixFor(true, false, typed, cacerts)
          .first->command.ends_with(
              "-keystore '/usr/lib/jvm/jdk-21/lib/security/cacerts' -storepass changeit -alias '<alias>' -file '<certificate.pem>'"));
}

// When the platform list would close the chain, Node gets the NODE_USE_SYSTEM_CA switch; otherwise
// it gets setx NODE_EXTRA_CA_CERTS on Windows.
TEST(Fix, NodeAndPip) {
  auto node = Store("node", "v20", false);
  node.platform_list_closes = true;
  EXPECT_EQ(FixFor(true, false, kLinux, node).first->command, "export NODE_USE_SYSTEM_CA=1");
  node.platform_list_closes = false;
  EXPECT_EQ(FixFor(true, false, kWindows, node).first->command,
            "setx NODE_EXTRA_CA_CERTS \"<certificate.pem>\"");
  // A relative NODE_EXTRA_CA_CERTS gets a reason: either that no certificate was read from it, or,
  // once that variable selected the store, that it is a relative path. An absolute path whose file
  // ends in a line feed is appended to.
  Machine extra{"linux", "/home/ada", "extra.pem"};
  EXPECT_TRUE(FixFor(true, false, extra, node).second.find("from which this node read no certificate") !=
              std::string::npos);
  node.selected_by = std::vector<std::string>{"NODE_EXTRA_CA_CERTS"};
  EXPECT_TRUE(FixFor(true, false, extra, node).second.find("a relative path") != std::string::npos);
  node.file_end = report::FileEnd::kLineFeed;
  extra.node_extra_ca_certs = "/home/ada/extra.pem";
  EXPECT_EQ(FixFor(true, false, extra, node).first->command,
            "cat '<certificate.pem>' >> '/home/ada/extra.pem'");

  // A pip that uses certifi's own file is refused, unless REQUESTS_CA_BUNDLE selected the store.
  auto pip = InFile(Store("pip", "3.11", false), "/usr/lib/python3/certifi/cacert.pem");
  pip.variant = "certifi";
  EXPECT_TRUE(FixFor(true, false, kLinux, pip)
                  .second.starts_with("no command is offered for it: this pip trusts the one file"));
  pip.selected_by = std::vector<std::string>{"REQUESTS_CA_BUNDLE"};
  EXPECT_TRUE(FixFor(true, false, kLinux, pip).first);
}

}  // namespace
}  // namespace lv::trust
