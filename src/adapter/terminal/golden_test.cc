/*
 * Compares the full fixture's page with stored text files in two modes, plain and colour with
 * Unicode marks. It then checks every line against the page rules: at most 100 code points once
 * colour sequences are removed, and no trailing space except on the heading, which is written
 * untrimmed. A second test checks that Render passes the whole page to the writer in one call and
 * hands back the writer's error unchanged.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "adapter/terminal/fixture_test.h"
#include "adapter/terminal/terminal.h"
#include "base/text.h"
#include "lv/source_dir.h"

namespace lv::terminal {
namespace {

std::string GoldenPath(const std::string& name) {
  return std::string(LV_SOURCE_DIR) + "/src/adapter/terminal/testdata/" + name;
}

// Strips the colour sequences, which take no room on a console.
std::string WithoutSequences(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      // Jumps to the 'm' that ends the sequence, and the loop's increment steps past it; a
      // sequence with no 'm' drops the rest of the line.
      i = line.find('m', i);
      if (i == std::string_view::npos) break;
      continue;
    }
    out += line[i];
  }
  return out;
}

// Set LV_UPDATE_GOLDEN=1 to rewrite the files; then read every changed line before committing.
TEST(Golden, FullReportPage) {
  const struct {
    const char* file;
    Terminal terminal;
  } cases[] = {
      {"page_plain.txt", Terminal{}},
      {"page_color_unicode.txt", Terminal{.color = ColorMode::kANSI, .glyph = GlyphMode::kUnicode}},
  };
  for (const auto& c : cases) {
    std::string page = c.terminal.Page(fixture::Full());
    // The file is rewritten before it is read back, so in update mode the comparison passes
    // whatever the page holds.
    if (std::getenv("LV_UPDATE_GOLDEN")) std::ofstream(GoldenPath(c.file), std::ios::binary) << page;
    std::ifstream in(GoldenPath(c.file), std::ios::binary);
    ASSERT_TRUE(in) << c.file;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(page, want.str()) << c.file;

    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(text::CodePoints(WithoutSequences(line)), 100u) << c.file << ": " << line;
      EXPECT_FALSE(line.ends_with(" ") && !line.starts_with("linkvetter")) << c.file << ": " << line;
    }
  }
}

TEST(Golden, RenderWritesThePageOnceAndReturnsTheWritersError) {
  Terminal t;
  std::vector<std::string> writes;
  auto ok = t.Render(
      [&](std::string_view bytes) -> Result<void> {
        writes.emplace_back(bytes);
        return {};
      },
      fixture::Full());
  ASSERT_TRUE(ok.has_value());
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], t.Page(fixture::Full()));

  // The writer's failure text comes back as it was, with no wording added by Render.
  auto failed = t.Render([](std::string_view) -> Result<void> { return Fail("disk full"); }, fixture::Full());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().Text(), "disk full");
}

}  // namespace
}  // namespace lv::terminal
