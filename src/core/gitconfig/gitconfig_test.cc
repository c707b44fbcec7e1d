/*
 * Checks the parser against git's syntax case by case, covering the byte order mark, CRLF, quoted
 * subsections, bare keys, quotes, escapes, comments and continuation lines. Each syntax error is
 * checked with its line and reason. It also checks git's booleans, the canonical form of keys with
 * its four refusals, and how Split divides a key whose subsection holds dots.
 */
#include "core/gitconfig/gitconfig.h"

#include <gtest/gtest.h>

namespace lv::gitconfig {
namespace {

// Flattens each entry to key, then "=value" when one is present, then "|". A syntax error adds
// "!", its line and its reason, so one string compares the entries and the error together.
std::string Flat(const Parsed& p) {
  std::string out;
  for (const auto& e : p.entries) out += e.key + (e.value ? "=" + *e.value : "") + "|";
  if (p.error) out += "!" + std::to_string(p.error->line) + " " + p.error->what;
  return out;
}

TEST(GitConfigParse, GitsSyntax) {
  struct Case {
    std::string_view text, want;
  };
  for (const auto& c : std::vector<Case>{
           {"\xEF\xBB\xBF[HTTP]\r\n\tsslBackend = openssl\r\n", "http.sslbackend=openssl|"},
           {"\xEF\xBB[http]\n", "!1 a partial byte order mark"},
           {"[http \"https://Example.test/\"]\n sslCAInfo = /a b ; comment\n",
            "http.https://Example.test/.sslcainfo=/a b|"},
           {"[http]\nsslVerify\n", "http.sslverify|"},
           {"[a.B]\nk = \"x ; y\" # c\n", "a.b.k=x ; y|"},
           {"[s]\nk = a\\\n  b\\t\\\"\n", "s.k=a  b\t\"|"},
           {"[s]\nk = a\t\tb   \n", "s.k=a  b|"},
           {"[s \"q\\\"x\"]\nk=1\n", "s.q\"x.k=1|"},
           {"[s]\nk = \"open\n", "!2 a key git cannot read"},
           {"[s]\nk = bad\\q\n", "!2 a key git cannot read"},
           {"[s]\nk x\n", "!2 a key git cannot read"},
           {"[s\n", "!1 a section header git cannot read"},
           {"[s \"a\nb\"]\n", "!1 a section header git cannot read"},
           {"[s \"a\" ]\n", "!1 a section header git cannot read"},
           {"[s]\n\n9k = 1\n", "!3 a line git cannot read"},
           {"; c\n# d\n[s]k=1\n", "s.k=1|"},
       }) {
    EXPECT_EQ(Flat(Parse(c.text)), c.want) << c.text;
  }
}

TEST(GitConfigKeys, BooleansAndCanonicalKeys) {
  // "-2" and "+7" are true because only a non-zero number counts after the sign is removed.
  for (auto t : {"true", "YES", "On", "1", "-2", "+7"}) EXPECT_EQ(Boolean(t), true) << t;
  for (auto f : {"false", "no", "OFF", "", "0"}) EXPECT_EQ(Boolean(f), false) << f;
  // "+" is a sign with no digits, and "1x" has trailing characters.
  for (auto n : {"maybe", "1x", "+", "best-effort"}) EXPECT_EQ(Boolean(n), std::nullopt) << n;

  // Section and name are lowered.
  EXPECT_EQ(CanonicalKey("HTTP.SSLBackend").value(), "http.sslbackend");
  // The subsection keeps its case.
  EXPECT_EQ(CanonicalKey("Http.https://A/.sslCAInfo").value(), "http.https://A/.sslcainfo");
  const std::vector<std::pair<std::string, std::string>> refused{{"", "is empty"},
                                                                 {"nosection", "has no section"},
                                                                 {"http.", "has no variable name"},
                                                                 {"http.1x", "is not a valid key"}};
  for (const auto& [key, why] : refused) {
    auto canonical = CanonicalKey(key);
    ASSERT_FALSE(canonical) << key;
    EXPECT_EQ(canonical.error().Text(), why) << key;
  }

  // The dots inside the subsection's URL stay in the subsection.
  auto k = Split("http.https://a.test/.sslcainfo");
  EXPECT_EQ(k.section, "http");
  EXPECT_EQ(k.subsection, "https://a.test/");
  EXPECT_EQ(k.name, "sslcainfo");
}

}  // namespace
}  // namespace lv::gitconfig
