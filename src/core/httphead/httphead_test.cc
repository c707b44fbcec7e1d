#include "core/httphead/httphead.h"

#include <gtest/gtest.h>

namespace lv::httphead {
namespace {

// What a reading gives, in one line: the code, the size taken and the Proxy-Authenticate values; or
// which failure it was.
std::string Flat(const Result<Head>& h) {
  if (!h) {
    if (h.error().Is(kErrCutShort)) return "!cut short";
    if (h.error().Is(kErrTooLong)) return "!too long";
    if (h.error().Is(kErrMalformed)) return "!malformed";
    return "!other " + h.error().Text();
  }
  std::string out = std::to_string(h->status.code) + " " + std::to_string(h->size);
  for (const auto& v : h->Values("Proxy-Authenticate")) out += "|" + v;
  return out;
}

TEST(Parse, Heads) {
  struct Case {
    std::string_view head, want;
  };
  // clang-format off
  const Case cases[] = {
    // Status lines.
    {"HTTP/1.0 200 OK\r\n\r\n", "200 19"},
    {"HTTP/1.1 407\r\n\r\n", "407 16"},
    {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 407 No\r\n\r\n", "100 25"},
    {"HTTP/1.1 099 Low\r\n\r\n", "!malformed"},
    {"HTTP/1.1 4o7 Typo\r\n\r\n", "!malformed"},
    {"HTTP/1.1 -99 Sign\r\n\r\n", "!malformed"},
    {"HTTP/1.1  407 Two blanks\r\n\r\n", "!malformed"},
    {"HTTP/2 200\r\n\r\n", "!malformed"},
    {"SSH-2.0-OpenSSH\r\n\r\n", "!malformed"},
    {"\r\n\r\n", "!malformed"},
    // Repeated fields keep their order, whatever the case of the name, and blanks around them go.
    {"HTTP/1.1 407 A\r\nProxy-Authenticate: Basic realm=\"lab\"\r\nVia: x\r\nproxy-authenticate:Negotiate \r\n\r\n",
     "407 96|Basic realm=\"lab\"|Negotiate"},
    {"HTTP/1.1 407 A\r\nPROXY-AUTHENTICATE : NTLM, Basic realm=\"a:b\"\r\n\r\n", "407 64|NTLM, Basic realm=\"a:b\""},
    {"HTTP/1.1 407 A\r\nProxy-Authenticate:\r\n\r\n", "407 39|"},
    // A folded continuation is no field of the one before it: read on its own when it holds a ":",
    // refused when it does not.
    {"HTTP/1.1 407 A\r\nProxy-Authenticate: Basic\r\n realm=\"lab\"\r\n\r\n", "!malformed"},
    {"HTTP/1.1 407 A\r\nX-Note: a\r\n\tProxy-Authenticate: Basic\r\n\r\n", "407 57|Basic"},
    {"HTTP/1.1 407 A\r\nno colon here\r\n\r\n", "!malformed"},
    // Cut short: more bytes may still end the head.
    {"", "!cut short"},
    {"HTTP/1.1 407 A\r\nProxy-Authenticate: Basic\r\n", "!cut short"},
    {"HTTP/1.1 407 A\r\n\r", "!cut short"},
    // Bare LF ends no line, so such a head never ends; a stray one stays inside its line.
    {"HTTP/1.1 407 A\nProxy-Authenticate: Basic\n\n", "!cut short"},
    {"HTTP/1.1 407 A\r\nVia: x\nProxy-Authenticate: Basic\r\n\r\n", "407 52"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(Flat(Parse(c.head)), c.want) << c.head;
}

TEST(Parse, SizeLimit) {
  const std::string line = "HTTP/1.1 407 A\r\n";
  std::string filler = "X-Pad: " + std::string(kMaxHead - line.size() - 7 - 4, 'p') + "\r\n";
  // Exactly at the limit, closing blank line included: read.
  auto whole = Parse(line + filler + "\r\n");
  ASSERT_TRUE(whole) << whole.error().Text();
  EXPECT_EQ(whole->size, kMaxHead);
  // One byte more: the head cannot end within the limit, whatever follows.
  filler.insert(7, "p");
  EXPECT_TRUE(Parse(line + filler + "\r\n").error().Is(kErrTooLong));
  EXPECT_TRUE(Parse(line + filler + "\r").error().Is(kErrTooLong));
  EXPECT_TRUE(Parse(line + filler.substr(0, 100)).error().Is(kErrCutShort));
}

TEST(Parse, StatusLineAndFieldsAsSent) {
  auto h = Parse("HTTP/1.1 407 Proxy Authentication Required\r\nA:  one  \r\nb: two\r\n\r\nbody");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->status.version, "HTTP/1.1");
  EXPECT_EQ(h->status.rest, " Proxy Authentication Required");
  EXPECT_EQ(h->status.Text(), "HTTP/1.1 407 Proxy Authentication Required");
  ASSERT_EQ(h->fields.size(), 2u);
  EXPECT_EQ(h->fields[0].name, "A");
  EXPECT_EQ(h->fields[0].value, "one");
  EXPECT_EQ(h->Values("B"), std::vector<std::string>{"two"});
  EXPECT_TRUE(h->Values("c").empty());
  EXPECT_EQ(Parse("HTTP/1.1 200 OK\r\nX\r\n\r\n").error().Text(), "line 2 of the head holds no \":\"");
}

}  // namespace
}  // namespace lv::httphead
