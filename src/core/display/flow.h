// Flowing words into lines of a bounded width. Pieces are never broken: a piece wider than the
// line stands alone and overflows, since cutting a path or a fingerprint would change its meaning.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lv::display {

// One unbreakable unit of flowing text and the spaces before it when it does not start a line.
struct Piece {
  std::string text;
  std::ptrdiff_t gap = 0;
};

// Cuts s at spaces (0x20 only). Each piece's gap is the number of spaces before it, the first
// piece's its leading spaces; trailing spaces are dropped.
std::vector<Piece> Prose(std::string_view s);

// Appends the pieces of s to out, adding extra spaces to the gap of the first.
void AppendProse(std::vector<Piece>& out, std::string_view s, std::ptrdiff_t extra = 0);

// Fills lines greedily: firstWidth code points on the first line, restWidth after. The first piece
// keeps its gap; a piece that opens a later line loses it. No pieces give one empty line.
std::vector<std::string> Lines(const std::vector<Piece>& pieces, std::ptrdiff_t first_width,
                               std::ptrdiff_t rest_width);

// The words of sentence in lines of at most kPageWidth - indent code points; the caller indents.
std::vector<std::string> Wrap(std::string_view sentence, std::ptrdiff_t indent);

}  // namespace lv::display
