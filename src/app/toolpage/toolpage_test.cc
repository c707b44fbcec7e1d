#include "app/toolpage/toolpage.h"

#include <gtest/gtest.h>

namespace lv::toolpage {
namespace {

ToolPage page(spec::Outcome o) {
  return ToolPage{.Tool = spec::Find("jwt"), .Version = "0.3.0",
                  .EvaluatedAt = prose::Time{std::chrono::seconds(1'738'314'300)}, .Outcome = std::move(o)};
}

TEST(Page, HeadingChecksFieldsCodeAndClosingLine) {
  spec::Outcome o;
  o.Notes = {"Took off the quotes around the token."};
  o.Checks = {{"expiry", status::FAIL, "Expired 3 days ago."}, {"signature", status::UNKNOWN, "Not checked."}};
  o.View = {
      {.Kind = "fields", .Title = "Token", .Fields = {{"Form", "Signed (JWS), 3 parts"}, {"Length", "9 characters"}}},
      {.Kind = "fields", .Title = "Times",
       .Fields = {{"Expires (exp)", "2025-01-28 09:05:00 UTC", "3 days ago", status::FAIL},
                  {"Issued (iat)", std::string(60, 'v'), "a note long enough to be carried over onto a second line of the page"}}},
      {.Kind = "code", .Title = "Header", .Language = "json", .Body = "{\n  \"a\":\t1  \n}\n"},
      {.Kind = "text", .Title = "Payload", .Body = "Detached."},
  };
  EXPECT_EQ(Page(terminal::Terminal{}, page(o)),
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
            "    Issued (iat)   " + std::string(60, 'v') + "  a note long enough\n"
            "                                                                                 to be carried over\n"
            "                                                                                 onto a second line\n"
            "                                                                                 of the page\n"
            "\nHEADER\n  {\n    \"a\":\\u00091\n  }\n\n"
            "\nPAYLOAD\n  Detached.\n"
            "\nThis shows what the input carries. Read it before pasting it anywhere.\n");
}

TEST(Shown, EscapesEveryShownTextAndKeepsCodeLines) {
  spec::Outcome o;
  o.Notes = {"a\x1b[2Jb"};
  o.Checks = {{"id", status::WARN, "s\x07"}};
  o.View = {{.Kind = "code", .Title = "T\x01", .Language = "json", .Body = "x\x1b\ny"},
            {.Kind = "fields", .Title = "F", .Fields = {{"L\x7f", "V\xe2\x80\xae", "N\r", status::PASS}}}};
  auto s = Shown(o);
  EXPECT_EQ(s.Notes[0], "a\\u001b[2Jb");
  EXPECT_EQ(s.Checks[0].Summary, "s\\u0007");
  EXPECT_EQ(s.View[0].Body, "x\\u001b\ny");
  EXPECT_EQ(s.View[1].Fields[0].Value, "V\\u202e");
  EXPECT_EQ(s.View[1].Fields[0].Status, status::PASS);
}

}  // namespace
}  // namespace lv::toolpage
