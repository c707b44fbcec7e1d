/*
 * Tests the layer section of the terminal page at its edges: escaped widths, long words and
 * values, grouped unset variables, chain numbering, absent findings, a page without notes, and
 * statuses outside the known set. Each test swaps new layers into the full fixture report and
 * compares the lines that LayerLines cuts out of the rendered page.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>

#include "adapter/terminal/fixture_test.h"
#include "adapter/terminal/terminal.h"

namespace lv::terminal {
namespace {

using namespace report;
using Lines = std::vector<std::string>;

Report WithLayers(std::vector<LayerResult> layers) {
  Report r = fixture::Full();
  r.layers = std::move(layers);
  return r;
}

// The lines between "LAYERS" and the empty line before "NOTES".
Lines LayerLines(const Report& r, Terminal t = {}) {
  std::string page = t.Page(r);
  // The 8 skips the text "\nLAYERS\n" itself; to + 1 keeps the newline that ends the last layer
  // line and drops the blank line before NOTES.
  auto from = page.find("\nLAYERS\n") + 8, to = page.find("\n\nNOTES\n");
  std::istringstream in(page.substr(from, to + 1 - from));
  Lines out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The kWarn status puts "! WARN" into every header these tests expect.
LayerResult LayerOf(const layer::ID& id, std::vector<Finding> findings, std::string detail = "") {
  return LayerResult{
      .id = id, .status = status::kWarn, .detail = std::move(detail), .findings = std::move(findings)};
}

// Each row's source column reads "detected", which fixes that column at 8 wide.
Finding Row(std::string summary, std::string value = "") {
  return fixture::Variable("V", std::move(summary), kSourceDetected, true, std::move(value));
}

TEST(Edges, RowsAreMeasuredByTheirEscapedWidth) {
  const std::string tabs = std::string(12, '\t') + "x";  // 13 code points, 73 once escaped
  const std::string escaped =
      "\\u0009\\u0009\\u0009\\u0009\\u0009\\u0009\\u0009\\u0009\\u0009\\u0009\\u0009\\u0009x";
  // Twelve tabs escape to 6 columns each, so 72 plus the x gives 73; "short" is padded with 68
  // spaces to the same 73, which shows the column is sized after escaping.
  const struct {
    const char* name;
    std::vector<Finding> findings;
    Lines want;
  } cases[] = {
      {"aligned on the escaped width",
       {Row(tabs), Row("short")},
       {"  ! WARN  L0  Context", "      " + escaped + "  detected",
        "      short" + std::string(68, ' ') + "  detected"}},
      {"an escaped value pushes the layer past the page",
       {Row(tabs, "\xff\xff\xff"), Row("short")},
       {"  ! WARN  L0  Context", "      " + escaped + "  detected", "        \\xff\\xff\\xff",
        "      short  detected"}},
      {"a detail shows its escapes in place",
       {},
       {"  ! WARN  L0  Context  tab\\u0009lf\\u000aff\\xffrlo\\u202ezw\\u200bbom\\ufeffend",
        "      nothing was found"}},
  };
  for (const auto& c : cases) {
    // The control and invisible characters go into the detail only when there are no findings, so
    // that case shows them escaped on the header line.
    auto layer = LayerOf(layer::kL0, c.findings,
                         c.findings.empty() ? "tab\tlf\nff\xffrlo\u202ezw\u200bbom\ufeffend" : "");
    EXPECT_EQ(LayerLines(WithLayers({layer})), c.want) << c.name;
  }
}

TEST(Edges, AWordWiderThanTheLineOverflowsUncut) {
  const std::string word(150, 'w');
  // The 150-character word stays whole on its own line, at the 23-column indent where "see" starts
  // after "  ! WARN  L0  Context  ".
  auto lines = LayerLines(
      WithLayers({LayerResult{.id = layer::kL0, .status = status::kWarn, .detail = "see " + word + " end"}}));
  EXPECT_EQ(lines, (Lines{"  ! WARN  L0  Context  see", "                       " + word,
                          "                       end"}));
}

TEST(Edges, OneLongValueFlowsOnlyItsOwnLayer) {
  // Summary 20, source 8: the table is 38 + the value wide.
  const std::string summary(20, 's');
  auto layers = [&](std::size_t l1_value) {
    return WithLayers({LayerOf(layer::kL0, {Row(summary, std::string(62, 'a')), Row("x")}),
                       LayerOf(layer::kL1, {Row(summary, std::string(l1_value, 'b')), Row("x")})});
  };
  // With 62 the rows reach 100 columns and keep their values inline, with x padded to the 20-wide
  // summary.
  EXPECT_EQ(LayerLines(layers(62)),
            (Lines{"  ! WARN  L0  Context", "      " + summary + "  detected  " + std::string(62, 'a'),
                   "      x" + std::string(19, ' ') + "  detected", "  ! WARN  L1  Name resolution",
                   "      " + summary + "  detected  " + std::string(62, 'b'),
                   "      x" + std::string(19, ' ') + "  detected"}));
  // At 63 only L1 moves its value to an 8-space line and stops padding x; L0 is unchanged.
  EXPECT_EQ(
      LayerLines(layers(63)),
      (Lines{"  ! WARN  L0  Context", "      " + summary + "  detected  " + std::string(62, 'a'),
             "      x" + std::string(19, ' ') + "  detected", "  ! WARN  L1  Name resolution",
             "      " + summary + "  detected", "        " + std::string(63, 'b'), "      x  detected"}));
}

TEST(Edges, UnsetVariablesShareOneLine) {
  using fixture::UnsetVariable;
  using fixture::Variable;
  // UnsetVariable findings are collected, in order, into one closing "not set (default):" line.
  // Variable findings whose summary says unset stay ordinary rows, padded to the 20-wide
  // "ALL_PROXY is not set".
  std::vector<Finding> findings{
      UnsetVariable("HTTP_PROXY"),   Variable("HTTP_PROXY", "HTTP_PROXY is unset", kSourceDefault, false),
      UnsetVariable("NO_PROXY"),     Variable("ALL_PROXY", "ALL_PROXY is not set", kSourceDetected, false),
      UnsetVariable("SSL_CERT_DIR"),
  };
  EXPECT_EQ(LayerLines(WithLayers({LayerOf(layer::kL0, findings)})),
            (Lines{"  ! WARN  L0  Context", "      HTTP_PROXY is unset   default",
                   "      ALL_PROXY is not set  detected",
                   "      not set (default): HTTP_PROXY, NO_PROXY, SSL_CERT_DIR"}));

  std::vector<Finding> many;
  // Nine names pass the page width, so the list wraps after VARIABLE_5 and continues under the
  // first name, 25 columns in.
  for (int i = 0; i < 9; ++i) many.push_back(UnsetVariable(fmt::format("VARIABLE_{}", i)));
  auto lines = LayerLines(WithLayers({LayerOf(layer::kL0, many)}));
  EXPECT_EQ(
      lines,
      (Lines{
          "  ! WARN  L0  Context",
          "      not set (default): VARIABLE_0, VARIABLE_1, VARIABLE_2, VARIABLE_3, VARIABLE_4, VARIABLE_5,",
          "                         VARIABLE_6, VARIABLE_7, VARIABLE_8"}));
}

TEST(Edges, ChainNumbersWidenTheColumnAtTen) {
  // Each certificate is a CA with no names, so it takes four lines after the layer header and the
  // finding's row, hence 2 + 4n lines.
  auto chain_of = [](std::size_t n) {
    Finding f{.kind = kKindTlsHandshake, .summary = "h", .source = kSourceDetected};
    f.tls_handshake = TLSHandshake{.completed = false, .chain = std::vector<Certificate>{}};
    for (std::size_t i = 1; i <= n; ++i) {
      f.tls_handshake->chain->push_back(
          fixture::MakeCertificate(fmt::format("CN=c{}", i), "CN=i", {}, true, 'f'));
    }
    return LayerLines(WithLayers({LayerOf(layer::kL4, {f})}));
  };
  // Ten certificates make the number column two wide, which moves every detail line of certificate
  // 1 one column right and pads "1" to "1 ".
  const struct {
    std::size_t n;
    Lines first_certificate;
    std::string last;
  } cases[] = {
      {9,
       {"        1  CN=c1  (CA)", "           issued by  CN=i",
        "           sha256     " + std::string(64, 'f'),
        "           valid      2024-03-01T08:00:00Z to 2026-03-01T08:00:30Z"},
       "        9  CN=c9  (CA)"},
      {10,
       {"        1   CN=c1  (CA)", "            issued by  CN=i",
        "            sha256     " + std::string(64, 'f'),
        "            valid      2024-03-01T08:00:00Z to 2026-03-01T08:00:30Z"},
       "        10  CN=c10  (CA)"},
  };
  for (const auto& c : cases) {
    auto lines = chain_of(c.n);
    ASSERT_EQ(lines.size(), 2 + 4 * c.n) << c.n;
    EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 6), c.first_certificate) << c.n;
    EXPECT_EQ(lines[2 + 4 * (c.n - 1)], c.last) << c.n;
  }
}

// Findings left unset print only the header, while an empty vector adds "nothing was found".
TEST(Edges, AbsentAndEmptyFindings) {
  LayerResult absent{.id = layer::kL0, .status = status::kPass};
  LayerResult empty{.id = layer::kL1, .status = status::kPass, .findings = std::vector<Finding>{}};
  EXPECT_EQ(LayerLines(WithLayers({absent, empty})),
            (Lines{"  + PASS  L0  Context", "  + PASS  L1  Name resolution", "      nothing was found"}));
}

// With no notes the NOTES heading gets a stock sentence, and the page still closes with the
// pasting warning.
TEST(Edges, PageWithoutNotesEndsWithTheWarning) {
  Report r = fixture::Full();
  r.notes.clear();
  EXPECT_TRUE(Terminal{}.Page(r).ends_with(
      "\nNOTES\n  nothing was skipped and nothing was left undetermined\n\n"
      "This report contains internal names and paths. Read it before pasting it anywhere.\n"));
}

TEST(Edges, WordsOutsideTheVocabulariesAreNeverColoured) {
  Report r = fixture::Full();
  r.verdict = Verdict{.status = status::Status("MAYBE"), .sentence = "odd", .exit_code = exitcode::Code(9)};
  r.layers = {LayerResult{.id = layer::ID("L9"), .status = status::Status("MAYBE"), .detail = "d"},
              LayerResult{.id = layer::kL0, .status = status::kPass}};
  Terminal colour{.color = ColorMode::kANSI, .glyph = GlyphMode::kUnicode};
  std::string page = colour.Page(r);
  EXPECT_NE(page.find("\n\n?? odd\nexit 9\n\nLAYERS\n  ?? MAYBE  L9           d\n"), std::string::npos)
      << page;
  EXPECT_NE(page.find("  \x1b[32m\u2714\x1b[0m \x1b[32mPASS \x1b[0m  L0  Context\n"), std::string::npos)
      << page;
}

}  // namespace
}  // namespace lv::terminal
