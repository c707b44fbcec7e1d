/*
 * Tests splitting at spaces with counted gaps, and greedy line filling: an exact fit stays, pieces
 * never break, and the first and later widths apply in turn. Also checks that Wrap loses no word
 * and keeps each line within the width.
 */
#include "core/display/flow.h"

#include <gtest/gtest.h>

#include "core/display/escape.h"

namespace lv::display {
namespace {

using TextLines = std::vector<std::string>;

TEST(Flow, ProseCutsAtSpacesOnly) {
  const struct {
    std::string in;
    std::vector<Piece> want;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"one", {{"one", 0}}},
      {"  lead  two   three  ", {{"lead", 2}, {"two", 2}, {"three", 3}}},
      {"tab\tstays", {{"tab\tstays", 0}}},
  };
  for (const auto& c : cases) {
    auto got = Prose(c.in);
    ASSERT_EQ(got.size(), c.want.size()) << c.in;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.want[i].text) << c.in;
      EXPECT_EQ(got[i].gap, c.want[i].gap) << c.in;
    }
  }
  // extra adds only to the first piece's gap: "a" gets 2 and "b" keeps its single space.
  std::vector<Piece> extra;
  AppendProse(extra, "a b", 2);
  ASSERT_EQ(extra.size(), 2u);
  EXPECT_EQ(extra[0].gap, 2);
  EXPECT_EQ(extra[1].gap, 1);
}

// In the rest-width case the first line takes only "aaa" at width 3, then width 7 fits "bbb ccc"
// exactly (3 + 1 + 3).
TEST(Flow, LinesFillGreedilyAndNeverBreakAPiece) {
  const struct {
    const char* name;
    std::vector<Piece> pieces;
    std::ptrdiff_t first, rest;
    TextLines want;
  } cases[] = {
      {"no pieces give one empty line", {}, 10, 10, {""}},
      {"exact fit stays on the line", {{"aaaa", 0}, {"bbbbb", 1}}, 10, 10, {"aaaa bbbbb"}},
      {"one over the limit moves on", {{"aaaa", 0}, {"bbbbbb", 1}}, 10, 10, {"aaaa", "bbbbbb"}},
      {"first gap is kept, a moved piece loses its gap",
       {{"aa", 2}, {"bb", 3}, {"cc", 3}},
       9,
       4,
       {"  aa   bb", "cc"}},
      {"the first piece goes on the first line even when too wide", {{"toolong", 1}}, 3, 3, {" toolong"}},
      {"a wide piece stands alone and overflows",
       {{"a", 0}, {"wwwwwwwwww", 1}, {"b", 1}},
       5,
       5,
       {"a", "wwwwwwwwww", "b"}},
      {"the rest width applies after the first line",
       {{"aaa", 0}, {"bbb", 1}, {"ccc", 1}, {"ddd", 1}},
       3,
       7,
       {"aaa", "bbb ccc", "ddd"}},
      {"width counts code points, not bytes",
       {{"\u2714\u2714", 0}, {"\u00e9\u00e9", 1}},
       5,
       5,
       {"\u2714\u2714 \u00e9\u00e9"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(c.pieces, c.first, c.rest), c.want) << c.name;
}

TEST(Flow, WrapKeepsEveryWordAndTheWidth) {
  std::string sentence;
  // Every word is followed by one space, with a 21-character word every seventh. Joining the
  // lines, each with a trailing space, rebuilds the sentence only if no word is lost or reordered
  // and no line keeps an edge space.
  for (int i = 0; i < 60; ++i) sentence += (i % 7 == 0 ? "averyveryverylongword" : "word") + std::string(" ");
  for (std::ptrdiff_t indent : {0, 2, 30}) {
    auto lines = Wrap(sentence, indent);
    std::string rejoined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& line = lines[i];
      EXPECT_LE(Width(line), kPageWidth - indent) << line;
      if (i > 0) {  // greedy: the word that opens a line did not fit on the one before
        // The first word of this line: adding it, with one space, to the previous line must pass
        // the width.
        auto next = Width(line.substr(0, line.find(' ')));
        EXPECT_GT(Width(lines[i - 1]) + 1 + next, kPageWidth - indent) << line;
      }
      EXPECT_FALSE(line.starts_with(" ") || line.ends_with(" ")) << line;
      rejoined += line + " ";
    }
    EXPECT_EQ(rejoined, sentence);
    EXPECT_GT(lines.size(), 1u);
  }
  // A 120-character word is wider than the 96 left by indent 4, so it stands alone between "a" and
  // "b".
  std::string word(120, 'w');
  EXPECT_EQ(Wrap("a " + word + " b", 4), (TextLines{"a", word, "b"}));
}

}  // namespace
}  // namespace lv::display
