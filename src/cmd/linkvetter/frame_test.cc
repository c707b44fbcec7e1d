#include "cmd/linkvetter/frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "cmd/linkvetter/captured_test.h"

namespace lv::cmd {
namespace {

TEST(Frame, MetaSwitchAnsweredOnStdout) {
  Captured c;
  EXPECT_EQ(Guarded(Context(), {"--version"}, c.env), 0);
  EXPECT_TRUE(c.out.starts_with("linkvetter: 0.3.0\n"));
  EXPECT_EQ(c.err, "");
}

TEST(Frame, FaultIsOneLineWithProgramPrefix) {
  Captured c;
  EXPECT_EQ(Guarded(Context(), {"--format", "xml", "https://x"}, c.env), 2);
  EXPECT_EQ(c.err, "linkvetter: unknown format \"xml\". Accepted: terminal, json, md, html\n");
  EXPECT_EQ(c.out, "");
}

TEST(Frame, ComplaintsNeverShowCredentials) {
  Captured c;
  EXPECT_EQ(Guarded(Context(), {"--from", "r.json", "https://alice:hunter2@example.org/"}, c.env), 3);
  EXPECT_EQ(c.err.find("hunter2"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("[redacted]@example.org"), std::string::npos) << c.err;

  Captured thrown;
  thrown.env.stdout_sink = [](std::string_view) -> Result<void> {
    throw std::runtime_error("fetching http://bob:pw1@proxy.example/ failed");
  };
  EXPECT_EQ(Guarded(Context(), {"--help"}, thrown.env), 1);
  EXPECT_EQ(thrown.err.find("pw1"), std::string::npos) << thrown.err;
}

// Targets refused at reading quote what they were given, and the quoted input is masked like the
// suggestion beside it: no scheme, "//" alone, a space in the user information, awkward passwords.
TEST(Frame, RefusedTargetsNeverShowTheirPassword) {
  const std::string_view targets[] = {
      "user:SECRETPW@10.0.0.1:8080",       "//user:SECRETPW@h.invalid/",
      "https://us er:SECRETPW@h.invalid/", "user:SECRETPW@h.invalid",
      "us er:SECRETPW@10.0.0.1:8080",      "https://u:p%40 \"SECRETPW@h.invalid/",
      "ftp://u:SECRETPW@files.invalid/",   "https://u:SECRETPW@h%20x.invalid/",
      "https://u:SECRETPW@::1/",
  };
  for (auto target : targets) {
    Captured c;
    EXPECT_EQ(Guarded(Context(), {std::string(target)}, c.env), 2) << target << ": " << c.err;
    EXPECT_EQ(c.err.find("SECRETPW"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("[redacted]@"), std::string::npos) << c.err;
  }
  // Nor its user name, which once stood in the sentence as the name of a scheme.
  Captured named;
  EXPECT_EQ(Guarded(Context(), {"SECRETUSER:pw@10.0.0.1:8080"}, named.env), 2);
  EXPECT_EQ(named.err.find("SECRETUSER"), std::string::npos) << named.err;
}

TEST(Frame, InternalFailureIsOneLineAndCodeOne) {
  Captured c;
  c.env.stdout_sink = [](std::string_view) -> Result<void> { throw std::runtime_error("boom in a layer"); };
  EXPECT_EQ(Guarded(Context(), {"--help"}, c.env), 1);
  EXPECT_EQ(c.err, "linkvetter: internal failure, no report was produced: boom in a layer\n");
}

TEST(Frame, StdoutWriteFailureIsIO) {
  Captured c;
  c.env.stdout_sink = [](std::string_view) -> Result<void> { return Fail("Broken pipe"); };
  EXPECT_EQ(Guarded(Context(), {"--help"}, c.env), 6);
}

TEST(Frame, ToolRouteNeverReachesTheSwitchParser) {
  Captured c;
  int code = Guarded(Context(), {"tool", "--nonsense"}, c.env);
  EXPECT_NE(c.err.find("tool"), std::string::npos);
  EXPECT_EQ(c.err.find("not a switch"), std::string::npos);
  EXPECT_NE(code, 0);
}

}  // namespace
}  // namespace lv::cmd
