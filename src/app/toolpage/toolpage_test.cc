/*
 * Pins the exact text of a rendered page and checks which outcome texts Shown escapes. The page
 * test covers notes, check alignment, field columns with and without status and note, an overlong
 * value, a code block and a text block.
 */
#include "app/toolpage/toolpage.h"

#include <gtest/gtest.h>

namespace lv::toolpage {
namespace {

// Builds a page for the jwt tool with a fixed version and instant, so the heading lines are
// stable.
ToolPage Page(toolkit::Outcome o) {
  return ToolPage{.tool = toolkit::Find("jwt"),
                  .version = "0.3.0",
                  .evaluated_at = prose::Time{std::chrono::seconds(1'738'314'300)},
                  .outcome = std::move(o)};
}

TEST(Page, HeadingChecksFieldsCodeAndClosingLine) {
  toolkit::Outcome o;
  o.notes = {"Took off the quotes around the token."};
  o.checks = {{"expiry", status::kFail, "Expired 3 days ago."},
              {"signature", status::kUnknown, "Not checked."}};
  o.view = {
      {.kind = "fields",
       .title = "Token",
       .fields = {{"Form", "Signed (JWS), 3 parts"}, {"Length", "9 characters"}}},
      {.kind = "fields",
       .title = "Times",
       .fields = {{"Expires (exp)", "2025-01-28 09:05:00 UTC", "3 days ago", status::kFail},
                  {"Issued (iat)", std::string(60, 'v'),
                   "a note long enough to be carried over onto a second line of the page"}}},
      {.kind = "code", .title = "Header", .language = "json", .body = "{\n  \"a\":\t1  \n}\n"},
      {.kind = "text", .title = "Payload", .body = "Detached."},
  };
  // The Token block has no status, so it has no mark column. In Times, the Issued row gets two
  // blank columns in place of a mark, and its 60-character value overruns the 40-column cap, so
  // its note wraps at column 81 (13 + 2 + 60 + 6). In the code block, the tab is escaped, trailing
  // spaces are trimmed and the final line feed adds an empty line.
  EXPECT_EQ(
      Page(terminal::Terminal{}, Page(o)),
      "linkvetter 0.3.0   tool jwt - JWT decoder\n"
      "judged at 2025-01-31T09:05:00Z\n"
      "\nNOTES\n  Took off the quotes around the token.\n"
      "\nCHECKS\n"
      "  x FAIL     Expired 3 days ago.\n"
      "  ? UNKNOWN  Not checked.\n"
      "\nTOKEN\n"
      "  Form    Signed (JWS), 3 parts\n"
      "  Length  9 characters\n"
      "\nTIMES\n"
      "  x Expires (exp)  2025-01-28 09:05:00 UTC                   3 days ago\n"
      "    Issued (iat)   " +
          std::string(60, 'v') +
          "  a note long enough\n"
          "                                                                                 to be carried over\n"
          "                                                                                 onto a second line\n"
          "                                                                                 of the page\n"
          "\nHEADER\n  {\n    \"a\":\\u00091\n  }\n\n"
          "\nPAYLOAD\n  Detached.\n"
          "\nThis shows what the input carries. Read it before pasting it anywhere.\n");
}

// Escape, bell, other control bytes and a multibyte character are each escaped, while the line
// feed in the code body stays and the field's status passes through unchanged.
TEST(Shown, EscapesEveryShownTextAndKeepsCodeLines) {
  toolkit::Outcome o;
  o.notes = {"a\x1b[2Jb"};
  o.checks = {{"id", status::kWarn, "s\x07"}};
  o.view = {{.kind = "code", .title = "T\x01", .language = "json", .body = "x\x1b\ny"},
            {.kind = "fields", .title = "F", .fields = {{"L\x7f", "V\xe2\x80\xae", "N\r", status::kPass}}}};
  auto s = Shown(o);
  EXPECT_EQ(s.notes[0], "a\\u001b[2Jb");
  EXPECT_EQ(s.checks[0].summary, "s\\u0007");
  EXPECT_EQ(s.view[0].body, "x\\u001b\ny");
  EXPECT_EQ(s.view[1].fields[0].value, "V\\u202e");
  EXPECT_EQ(s.view[1].fields[0].status, status::kPass);
}

}  // namespace
}  // namespace lv::toolpage
