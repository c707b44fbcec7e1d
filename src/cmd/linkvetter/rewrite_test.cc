// The saved-report rewrite end to end: every format written again from one saved report, and the one
// sentence for each thing it cannot read.
#include <gtest/gtest.h>

#include "cmd/linkvetter/rewrite_test.h"

namespace lv::cmd {
namespace {

TEST_F(Rewrite, WritesTheSavedReportAgainInEveryFormat) {
  Bench b;
  // Each live run's output is captured in one format, to compare with the rewrite of the single
  // JSON save.
  ASSERT_EQ(b.Run({"--json", "https://example.org/"}), 5);
  std::string saved = b.out;
  ASSERT_EQ(b.Run({"https://example.org/"}), 5);
  std::string page = b.out;
  ASSERT_EQ(b.Run({"--format", "md", "https://example.org/"}), 5);
  std::string md = b.out;
  ASSERT_EQ(b.Run({"--format", "html", "https://example.org/"}), 5);
  std::string html = b.out;
  std::string path = Put("r.json", saved);

  EXPECT_EQ(b.Run({"--from", path, "--json"}), 0);  // the saved verdict's code is not the rewrite's
  EXPECT_EQ(b.out, saved);
  EXPECT_EQ(b.err, "");
  EXPECT_EQ(b.Run({"--from", path}), 0);
  EXPECT_EQ(b.out, page);
  EXPECT_EQ(b.Run({"--from", path, "--format", "md"}), 0);
  EXPECT_EQ(b.out, md);
  // With --out the bytes go to Bench's written map, and the size line goes to standard error.
  EXPECT_EQ(b.Run({"--from", path, "--format", "html", "--out", "r.html"}), 0);
  EXPECT_EQ(b.written["r.html"], html);
  EXPECT_EQ(b.err, "linkvetter: report written to r.html, " + std::to_string(html.size()) + " bytes\n");
  // The same saved JSON is read through standard input and must come back byte for byte.
  b.piped = saved;
  EXPECT_EQ(b.Run({"--from", "-", "--json"}), 0);
  EXPECT_EQ(b.out, saved);
}

// A saved report edited by hand, or written by an older build, may hold credentials: none of them is
// written again, in any format, while what was masked already comes through unchanged.
TEST_F(Rewrite, MasksTheCredentialsASavedReportHolds) {
  Bench b;
  ASSERT_EQ(b.Run({"--json", "https://example.org/"}), 5);
  std::string saved = b.out;
  // Inserts the secret right after the first occurrence of the field. It asserts that the field
  // exists, so a change to the format fails loudly.
  auto plant = [&](std::string_view field, std::string_view secret_text) {
    auto at = saved.find(field);
    ASSERT_NE(at, std::string::npos) << field;
    saved.insert(at + field.size(), secret_text);
  };
  plant(R"("target": "https://)", "alice:QSECRET1@");
  // Plants a proxy URL whose password holds a slash, a bearer token and a pw= pair. "ab/" checks
  // that the userinfo is cut whole and not at its slash.
  plant(R"("detail": ")", "via http://user:ab/QSECRET2@127.0.0.1:3128 with Bearer QSECRET3 and pw=QSECRET4 ");
  std::string path = Put("r.json", saved);
  // An empty vector is the default page format; "--from path" is put in front of each list.
  for (std::vector<std::string> format : {std::vector<std::string>{"--json"}, {}, {"--format", "md"}}) {
    format.insert(format.begin(), {"--from", path});
    ASSERT_EQ(b.Run(format), 0) << b.err;
    for (auto secret : {"QSECRET1", "QSECRET2", "QSECRET3", "QSECRET4", "ab/"})
      EXPECT_EQ(b.out.find(secret), std::string::npos) << secret << " in " << b.out;
    // The proxy host and port survive masking, so only the credentials are removed.
    EXPECT_NE(b.out.find("127.0.0.1:3128"), std::string::npos) << b.out;
  }
}

TEST_F(Rewrite, RefusesWhatItCannotReadWithOneSentence) {
  Bench b;
  ASSERT_EQ(b.Run({"--json", "https://example.org/"}), 5);
  std::string saved = b.out;
  std::string edited = saved;
  // Changing exit_code from 5 to 0 keeps the JSON valid but breaks the report's own rules, so
  // Decode's rule check is tested rather than its parser. 14 is the length of "exit_code": 5.
  edited.replace(edited.find("\"exit_code\": 5"), 14, "\"exit_code\": 0");
  // 33 MiB of spaces, one MiB over the cap, used for both the file case and the piped case.
  const std::string big(33 * 1024 * 1024, ' ');
  const struct {
    std::string from;
    std::optional<std::string> piped;
    int code;
    std::string err;  // whole, or its beginning when it ends in "..."
  } cases[] = {
      // clang-format off
      {Put("page.txt", "linkvetter 0.3.0   https://example.org/\n"), {}, 3,
       "linkvetter: " + dir_ + "/page.txt is not a report linkvetter can write again: it is not JSON. Save a report with --json, or with --format json\n"},
      {Put("cut.json", saved.substr(0, 300)), {}, 3,
       "linkvetter: " + dir_ + "/cut.json is not a report linkvetter can write again: it is not JSON. Save a report with --json, or with --format json\n"},
      {Put("edited.json", edited), {}, 3,
       "linkvetter: " + dir_ + "/edited.json is not a report linkvetter can write again: it breaks the rules every report keeps:\nthe verdict..."},
      {Put("big.json", big), {}, 3,
       "linkvetter: --from names " + dir_ + "/big.json, which is larger than 32 MiB - more than any report linkvetter writes - so it was not read\n"},
      {dir_, {}, 3, "linkvetter: --from names " + dir_ + ", which is a folder. Name the report file in it\n"},
      {dir_ + "/absent.json", {}, 3, "linkvetter: --from names " + dir_ + "/absent.json, and nothing is there\n"},
      {"-", {}, 3,
       "linkvetter: --from - reads a saved report from standard input, and nothing is piped in. Pipe one in, as in linkvetter --from - < report.json, or name the file\n"},
      {"-", big, 3,
       "linkvetter: standard input carries more than 32 MiB - more than any report linkvetter writes - so it was not read\n"},
      {"-", "", 3, "linkvetter: standard input is not a report linkvetter can write again: it is empty\n"},
      // clang-format on
  };
  for (const auto& c : cases) {
    // Reset for each case; an empty optional makes stdin_reader report that nothing is piped.
    b.piped = c.piped;
    EXPECT_EQ(b.Run({"--from", c.from}), c.code) << c.from;
    EXPECT_EQ(b.out, "") << c.from;
    // Long messages about broken rules are matched by prefix only, with the three trailing dots
    // removed.
    if (c.err.ends_with("...")) {
      EXPECT_TRUE(b.err.starts_with(c.err.substr(0, c.err.size() - 3))) << b.err;
    } else {
      EXPECT_EQ(b.err, c.err);
    }
  }
  // Exactly the cap is not too large. It is read in full, then Decode finds only whitespace and
  // calls it empty.
  std::string exactly(32 * 1024 * 1024, ' ');
  b.piped = exactly;  // read whole, then refused as what it is
  EXPECT_EQ(b.Run({"--from", "-"}), 3);
  EXPECT_EQ(b.err, "linkvetter: standard input is not a report linkvetter can write again: it is empty\n");
}

}  // namespace
}  // namespace lv::cmd
