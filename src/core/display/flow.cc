/*
 * Splits text into unbreakable pieces at spaces and fills those pieces greedily into lines; Wrap
 * chains the two, using the page width less the indent on every line.
 */
#include "core/display/flow.h"

#include "core/display/escape.h"

namespace lv::display {

void AppendProse(std::vector<Piece>& out, std::string_view s, std::ptrdiff_t extra) {
  std::ptrdiff_t gap = extra;
  std::size_t i = 0;
  while (i < s.size()) {
    // Spaces only add to the next piece's gap, so trailing spaces vanish.
    if (s[i] == ' ') {
      ++gap;
      ++i;
      continue;
    }
    std::size_t end = s.find(' ', i);
    if (end == std::string_view::npos) end = s.size();
    out.push_back(Piece{std::string(s.substr(i, end - i)), gap});
    gap = 0;
    i = end;
  }
}

std::vector<Piece> Prose(std::string_view s) {
  std::vector<Piece> out;
  AppendProse(out, s);
  return out;
}

std::vector<std::string> Lines(const std::vector<Piece>& pieces, std::ptrdiff_t first_width,
                               std::ptrdiff_t rest_width) {
  std::vector<std::string> lines(1);
  std::ptrdiff_t used = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    std::ptrdiff_t limit = lines.size() == 1 ? first_width : rest_width;
    std::ptrdiff_t w = Width(p.text);
    // Skipping the check for the first piece keeps it and its gap on the first line even past the
    // limit. A later piece that would pass the limit opens a line without its gap: at limit 10, 4
    // + 1 + 6 = 11, so "bbbbbb" moves.
    if (i > 0 && used + p.gap + w > limit) {
      lines.push_back(p.text);
      used = w;
      continue;
    }
    lines.back().append(static_cast<std::size_t>(p.gap), ' ');
    lines.back() += p.text;
    used += p.gap + w;
  }
  return lines;
}

std::vector<std::string> Wrap(std::string_view sentence, std::ptrdiff_t indent) {
  return Lines(Prose(sentence), kPageWidth - indent, kPageWidth - indent);
}

}  // namespace lv::display
