#include "cmd/linkvetter/help.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <sstream>

namespace lv::cmd {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The lines between a heading and the next blank line.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& heading) {
  std::vector<std::string> out;
  bool in = false;
  for (const auto& l : lines) {
    if (l == heading) {
      in = true;
      continue;
    }
    if (in && l.empty()) break;
    if (in) out.push_back(l);
  }
  return out;
}

TEST(Help, SwitchesUnderSixTitlesInOneColumn) {
  auto lines = Lines(HelpText());
  const std::vector<std::string> titles{"WHAT TO EXAMINE", "OUTPUT", "CONTAINERS",
                                        "CHANNELS",        "BUDGET", "META"};
  int switches = 0;
  std::size_t column = 0;
  for (const auto& t : titles) {
    auto section = Section(lines, t);
    ASSERT_FALSE(section.empty()) << t;
    for (const auto& l : section) {
      if (!l.starts_with("  --")) {
        EXPECT_EQ(t, "CONTAINERS");  // only the container group has a note
        EXPECT_EQ(l, "  Not built in this release. Each of these is accepted and refused with the reason.");
        continue;
      }
      ++switches;
      // The summary starts two spaces after the padded spelling, at the same column on every line.
      auto at = l.find("  ", 4);
      while (at != std::string::npos && l[at + 2] == ' ') ++at;
      if (column == 0) column = at + 2;
      EXPECT_EQ(at + 2, column) << l;
    }
  }
  EXPECT_EQ(switches, 17);
  EXPECT_NE(HelpText().find("  --help, -h "), std::string::npos);
}

// The summaries and placeholders that are filled in when the program starts.
TEST(Help, FilledInSwitchLines) {
  auto lines = Lines(HelpText());
  const std::vector<std::pair<std::string, std::string>> cases{
      {"--format <terminal|json|md|html>", "how to write the report. Defaults to terminal"},
      {"--timeout <seconds>",
       "limit for the whole run in seconds, at least 0.001. Zero means no limit. Defaults to 60"},
      {"--probe-timeout <seconds>",
       "limit for one layer in seconds, at least 0.001. Zero means no limit. Defaults to 10"},
      {"--compare host,container", "show the host and the container side by side. Needs --in or --image"},
  };
  for (const auto& [spelling, summary] : cases) {
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.starts_with("  " + spelling + " "); });
    ASSERT_NE(line, lines.end()) << spelling;
    EXPECT_TRUE(line->ends_with("  " + summary)) << *line;
  }
}

TEST(Help, NineExitCodesAligned) {
  auto codes = Section(Lines(HelpText()), "EXIT CODES");
  ASSERT_EQ(codes.size(), 9u);
  EXPECT_EQ(codes.front(), "    0  OK            everything that mattered was assessed and passed");
  EXPECT_EQ(codes.back(), "  143  TERMINATED    terminated by the system");
}

TEST(Version, FiveLinesThenTheLibraries) {
  auto lines = Lines(VersionText());
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "linkvetter: 0.3.0");
  EXPECT_EQ(lines[1], "report schema: 2.5");
  EXPECT_EQ(lines[2], "tool schema: 1.0");
#ifdef _WIN32
  EXPECT_EQ(lines[4], "platform: windows/amd64");
#else
  EXPECT_EQ(lines[4], "platform: linux/amd64");
#endif
  // Every library named with a version (an empty CMake variable would leave "OpenSSL ,").
  EXPECT_TRUE(RE2::FullMatch(
      lines[5],
      R"(libraries: OpenSSL \d[^,]*, libcurl \d[^,]*, RE2 \d[^,]*, utf8proc \d[^,]*, fmt \d[^,]*, Duktape \d+\.\d+\.\d+, RapidJSON \d[^,]*)"))
      << lines[5];
}

TEST(License, GPLThenNotices) {
  std::string text = LicenseText();
  EXPECT_TRUE(text.find("GNU GENERAL PUBLIC LICENSE") < 100);
  EXPECT_NE(text.find("Version 3, 29 June 2007"), std::string::npos);
  auto notices = text.find("\n# Notices\n");
  ASSERT_NE(notices, std::string::npos);
  for (const char* lib : {"## fmt", "## RapidJSON", "## RE2", "## utf8proc", "## OpenSSL"}) {
    EXPECT_NE(text.find(lib, notices), std::string::npos) << lib;
  }
}

}  // namespace
}  // namespace lv::cmd
