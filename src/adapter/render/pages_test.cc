/*
 * Checks the Markdown and HTML pages: byte for byte against stored files under testdata, that
 * Render writes once and passes a writer's failure back, that report text is escaped instead of
 * read as markup, that the HTML page links, folds and leaves out parts as expected, and that one
 * awkward fix command reaches every page and the JSON round trip unchanged. WithFinding, Connect
 * and Variable build a report from the terminal fixture with one chosen finding in the layer at
 * index 3, so a test can look for exactly the text it put there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "adapter/render/json.h"
#include "adapter/render/json_fixture_test.h"
#include "adapter/render/pages.h"
#include "adapter/terminal/fixture_test.h"
#include "adapter/terminal/terminal.h"
#include "core/report/verdict.h"
#include "lv/source_dir.h"

namespace lv::render {
namespace {

using namespace report;

std::string GoldenPath(const std::string& name) {
  // LV_SOURCE_DIR points the test at the stored files in the source tree, not the build tree.
  return std::string(LV_SOURCE_DIR) + "/src/adapter/render/testdata/" + name;
}

// Set LV_UPDATE_GOLDEN=1 to rewrite the files; then read every changed line before committing.
TEST(Pages, MatchTheReviewedPages) {
  const struct {
    const char* file;
    std::string page;
  } cases[] = {
      {"page.md", Markdown().Page(terminal::fixture::Full())},
      {"page.html", HTML().Page(terminal::fixture::Full())},
  };
  for (const auto& c : cases) {
    // getenv only checks that the variable is set, so any value rewrites the file first, and the
    // comparison that follows then passes.
    if (std::getenv("LV_UPDATE_GOLDEN")) std::ofstream(GoldenPath(c.file), std::ios::binary) << c.page;
    // Binary mode compares line endings exactly as they were written.
    std::ifstream in(GoldenPath(c.file), std::ios::binary);
    ASSERT_TRUE(in) << c.file;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(c.page, want.str()) << c.file;
  }
}

TEST(Pages, RenderWritesOnceAndReturnsTheWritersError) {
  Report r = terminal::fixture::Full();
  for (bool md : {true, false}) {
    std::vector<std::string> writes;
    // Records each call, so the test can count the writes.
    Writer collect = [&](std::string_view b) -> Result<void> {
      writes.emplace_back(b);
      return {};
    };
    Writer failing = [](std::string_view) -> Result<void> { return Fail("disk full"); };
    // A Result tests true on success.
    ASSERT_TRUE(md ? Markdown().Render(collect, r) : HTML().Render(collect, r));
    ASSERT_EQ(writes.size(), 1u);
    // What Render writes must be exactly what Page returns.
    EXPECT_EQ(writes[0], md ? Markdown().Page(r) : HTML().Page(r));
    auto failed = md ? Markdown().Render(failing, r) : HTML().Render(failing, r);
    ASSERT_FALSE(failed);
    // The writer's error text comes back unchanged.
    EXPECT_EQ(failed.error().Text(), "disk full");
  }
}

bool Has(const std::string& page, std::string_view part) {
  return page.find(part) != std::string::npos;
}

// Detail defaults to "d" for tests that only care about the finding.
Report WithFinding(Finding f, std::string detail = "d") {
  Report r = terminal::fixture::Full();
  r.layers[3].detail = std::move(detail);
  r.layers[3].findings = std::vector<Finding>{std::move(f)};
  return r;
}

Finding Connect(std::string summary) {
  Finding f{.kind = kKindTcpConnect, .summary = std::move(summary), .source = kSourceDetected};
  f.tcp_connect =
      TCPConnect{.address = "192.0.2.1", .port = 443, .outcome = kOutcomeConnected, .duration_ms = 3};
  return f;
}

Finding Variable(std::string value) {
  Finding f{.kind = kKindEnvironmentVariable, .summary = "X is set", .source = kSourceDetected};
  f.environment_variable = EnvironmentVariable{.name = "X", .value = std::move(value), .set = true};
  return f;
}

TEST(Markdown, EscapesWhatWouldBeMarkup) {
  Markdown md;
  // A "|" in the layer detail must stay inside its table cell.
  EXPECT_TRUE(Has(md.Page(WithFinding(Connect("s"), "a | b")), "| a \\| b |"));
  // A value with two backticks is fenced by three.
  EXPECT_TRUE(Has(md.Page(WithFinding(Variable("a``b"))), "  ```a``b```  *(detected)*"));
  // A value starting with a backtick gets a double fence and padding spaces.
  EXPECT_TRUE(Has(md.Page(WithFinding(Variable("`x"))), "  `` `x `` "));
  EXPECT_TRUE(Has(md.Page(WithFinding(Connect("bell\a *star* <b> [l](u)"))),
                  "- bell\\\\u0007 \\*star\\* \\<b\\> \\[l\\](u)  `port 443, 3 ms`"));
  // Zero-width and direction controls are escaped like any other control.
  EXPECT_TRUE(Has(md.Page(WithFinding(Connect("pay\u200Bpal \u202Egpj.exe \uFEFF"))),
                  "- pay\\\\u200bpal \\\\u202egpj.exe \\\\ufeff  `port 443, 3 ms`"));
  // An entity, a strike-through and an underscore that could emphasise stay as written; one inside a
  // word is left alone.
  EXPECT_TRUE(Has(md.Page(WithFinding(Connect("&amp; ~~x~~ _y_ HTTPS_PROXY"))),
                  "- \\&amp; \\~\\~x\\~\\~ \\_y\\_ HTTPS_PROXY  `port 443, 3 ms`"));
  // A summary that would open a heading, a nested list or an ordered list stays text.
  EXPECT_TRUE(Has(md.Page(WithFinding(Connect("# not a heading"))), "- \\# not a heading"));
  // An ordered-list marker is broken by escaping its dot, while the address on the next check,
  // whose dot is followed by a digit, stays as written.
  EXPECT_TRUE(Has(md.Page(WithFinding(Connect("12. not a number"))), "- 12\\. not a number"));
  EXPECT_TRUE(Has(md.Page(WithFinding(Connect("- not a list"))), "- \\- not a list"));
  EXPECT_TRUE(Has(md.Page(WithFinding(Connect("10.0.0.53 answers"))), "- 10.0.0.53 answers"));

  Report fix = terminal::fixture::Full();
  (*fix.layers[5].findings)[0].trust_store->fix->command = "echo ```x```";
  EXPECT_TRUE(Has(md.Page(fix), "  - run:\n\n    ````\n    echo ```x```\n    ````\n"));

  Report bare = terminal::fixture::Full();
  // With every findings list empty, no layer section heading is written.
  for (auto& l : bare.layers) l.findings = std::vector<Finding>{};
  EXPECT_FALSE(Has(md.Page(bare), "###"));
}

TEST(HTML, ShowsEveryTextAsText) {
  HTML html;
  std::string page = html.Page(WithFinding(Connect("<b onclick=\"x\">it's</b>"), "say \"hi\"\nthere"));
  EXPECT_TRUE(Has(page, "&lt;b onclick=&#34;x&#34;&gt;it&#39;s&lt;/b&gt;"));
  EXPECT_TRUE(Has(page, "<td>say &#34;hi&#34;\\u000athere</td>"));
  EXPECT_FALSE(Has(page, "<b "));
  // Direction marks and zero-width characters are shown as escapes in HTML too.
  std::string hidden = html.Page(WithFinding(Connect("pay\u200Bpal \u2067x\u2069 \u200F")));
  EXPECT_TRUE(Has(hidden, "pay\\u200bpal \\u2067x\\u2069 \\u200f")) << hidden;
}

TEST(HTML, LinksOnlyLayersWithFindingsAndFoldsLongChains) {
  Report r = terminal::fixture::Full();
  // One layer gets an empty list and another none at all; neither gets a link or a section, and
  // these are expected as L1 and L3.
  r.layers[1].findings = std::vector<Finding>{};
  r.layers[3].findings.reset();
  std::string page = HTML().Page(r);
  EXPECT_TRUE(Has(page, "<td class=\"lid\"><a href=\"#layer-L4\">L4</a></td>"));
  EXPECT_TRUE(Has(page, "<section class=\"findings\" id=\"layer-L4\">"));
  for (const char* id : {"L1", "L3"}) {
    EXPECT_TRUE(Has(page, std::string("<td class=\"lid\">") + id + "</td>")) << id;
    EXPECT_FALSE(Has(page, std::string("id=\"layer-") + id)) << id;
  }
  // The fixture's three-certificate chain is shown folded.
  EXPECT_TRUE(Has(page, "<details class=\"chain\">\n<summary>certificate chain (3)</summary>"));
  auto& chain = *(*r.layers[4].findings)[0].tls_handshake->chain;
  // With a single certificate the details element is shown open.
  chain.resize(1);
  chain[0].dns_names.clear();
  page = HTML().Page(r);
  EXPECT_TRUE(Has(page, "<details class=\"chain\" open>\n<summary>certificate chain (1)</summary>"));
  // A certificate with no DNS names shows "none presented".
  EXPECT_TRUE(Has(page, "<dt>names</dt><dd><code>none presented</code></dd>"));
  chain[0].is_ca = true;
  // Once the certificate is a CA, the names row is left out.
  EXPECT_FALSE(Has(HTML().Page(r), "<dt>names</dt>"));
}

TEST(HTML, LeavesOutWhatIsEmpty) {
  Report r = WithFinding(Connect("plain"));
  r.notes.clear();
  std::string page = HTML().Page(r);
  auto at = page.find("<p class=\"summary\">plain");
  ASSERT_NE(at, std::string::npos);
  // 5 is the length of "</p>\n" and 11 that of "</article>\n": the article must close right after
  // the summary.
  EXPECT_EQ(page.substr(page.find("</p>\n", at) + 5, 11), "</article>\n");  // no detail list
  EXPECT_TRUE(Has(
      page,
      "<section class=\"notes\">\n<h2>Notes</h2>\n<p>nothing was skipped and nothing was left undetermined</p>"));
  EXPECT_FALSE(Has(page, "<script"));
}

// What a <pre> holds, read back the way a browser shows it.
std::string PreText(const std::string& page, std::string_view open) {
  auto from = page.find(open);
  if (from == std::string::npos) return {};
  from += open.size();
  // If "</pre>" is missing, the length becomes huge and substr takes the rest of the page.
  std::string raw = page.substr(from, page.find("</pre>", from) - from), out;
  const std::pair<std::string_view, char> entities[] = {{"&lt;", '<'},  {"&gt;", '>'},   {"&amp;", '&'},
                                                        {"&#34;", '"'}, {"&#39;", '\''}, {"&quot;", '"'}};
  // Entities are decoded left to right, each in one step, so "&amp;lt;" gives "&lt;", not "<".
  for (std::size_t i = 0; i < raw.size();) {
    auto named = std::ranges::find_if(
        entities, [&](const auto& e) { return raw.compare(i, e.first.size(), e.first) == 0; });
    if (named != std::end(entities)) {
      out += named->second;
      i += named->first.size();
    } else {
      out += raw[i++];
    }
  }
  return out;
}

// A fix for a path holding everything a shell or a page could misread must reach the reader whole: the
// same characters to copy on every page, and the same text back from the JSON document.
TEST(FixCommand, EveryPageShowsItWhole) {
  // Mixes shell quoting, a quote closed and reopened, a run of three backticks, HTML specials, a
  // command substitution, a tilde and a percent-delimited name.
  const std::string command =
      "cat '<certificate.pem>' >> '/srv/it'\\''s ```dir```/a \"b\" & <c> $(x) ~ %PATH%/ca bundle.crt'";
  // The fix of the report's first row that carries one.
  auto fix_of = [](Report& r) -> Fix* {
    for (auto& layer : r.layers) {
      if (!layer.findings) continue;
      for (auto& f : *layer.findings)
        if (f.trust_store && f.trust_store->fix) return &*f.trust_store->fix;
    }
    return nullptr;
  };
  Report page = terminal::fixture::Full();
  ASSERT_NE(fix_of(page), nullptr);
  fix_of(page)->command = command;
  // The terminal page shows the command raw, after "run: ".
  EXPECT_TRUE(Has(terminal::Terminal{}.Page(page), "run: " + command + "\n"));
  auto md = Markdown().Page(page);
  // The fence is four backticks, since the command's longest run is three.
  EXPECT_TRUE(Has(md, "    ````\n    " + command + "\n    ````\n"))
      << md;  // a fence longer than any run inside
  EXPECT_EQ(PreText(HTML().Page(page), "<pre class=\"cmd\">"), command);

  Report r = fixture::Full();  // made to keep every report rule, as the decoder holds it to them
  (*r.layers[5].findings)[0].trust_store->defers_to.reset();
  // The verdict is recomputed from the edited layers so that it agrees with them.
  r.verdict = Assess(r.layers);
  ASSERT_NE(fix_of(r), nullptr);
  fix_of(r)->command = command;
  // Names the part of the command the reader replaces first.
  fix_of(r)->placeholders = std::vector<std::string>{"<certificate.pem>"};
  auto doc = Encode(r);
  ASSERT_TRUE(doc) << doc.error().Text();
  // The document must pass validation before it is decoded.
  ASSERT_TRUE(ValidateDocument(*doc));
  auto back = Decode(*doc);
  ASSERT_TRUE(back) << back.error().Text();
  ASSERT_NE(fix_of(*back), nullptr);
  // Decoding must return the command character for character.
  EXPECT_EQ(fix_of(*back)->command, command);
}

}  // namespace
}  // namespace lv::render
