// The page under construction and the layout primitives every part of it uses. Internal to the
// renderer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/terminal/terminal.h"
#include "core/display/flow.h"
#include "core/report/model.h"

namespace lv::terminal {

using display::Piece;

class PageWriter {
 public:
  explicit PageWriter(const Terminal& t) : t_(t) {}

  // The status's mark, coloured when colour is on and the status has a colour.
  std::string Badge(const status::Status& s) const;
  // The mark's width in code points.
  std::ptrdiff_t MarkWidth(const status::Status& s) const;
  // text in the status's colour; as it is when colour is off or the status has none.
  std::string Paint(const status::Status& s, std::string_view text) const;

  // A line as it is, and a line with its trailing spaces removed.
  void Line(std::string_view line);
  void Trimmed(std::string_view line);
  // The pieces flowed to 100 - leadWidth on the first line and 100 - indent after; the first line
  // follows lead, later ones indent spaces.
  void Flow(std::string_view lead, std::ptrdiff_t lead_width, std::ptrdiff_t indent,
            const std::vector<Piece>& pieces);
  // Eight spaces, the label and a space, then the pieces, continuing under their first word.
  void Labelled(std::string_view label, const std::vector<Piece>& pieces);

  std::string Take() { return std::move(out_); }

 private:
  const Terminal& t_;
  std::string out_;
};

// text padded with spaces to width code points; never cut.
std::string Pad(std::string_view text, std::ptrdiff_t width);
// The visible words of a text, each its own piece.
std::vector<Piece> Words(std::string_view text);
// Each visible entry one piece, every one but the last followed by a comma, one space apart.
std::vector<Piece> CommaList(const std::vector<std::string>& entries);

void WriteLayers(PageWriter& w, const std::vector<report::LayerResult>& layers);
void WriteFindings(PageWriter& w, const std::vector<report::Finding>& findings);
void WriteAttachments(PageWriter& w, const report::Finding& f);

}  // namespace lv::terminal
