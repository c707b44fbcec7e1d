/*
 * Writes the layer table: each row holds the status mark, the status, the layer ID and the layer
 * name, padded to the widest value across all layers. The reason and detail flow after them, and
 * the layer's findings follow beneath. Colour sequences take no room, so the lead's width is
 * computed from the column widths, not measured from the painted text.
 */
#include <algorithm>

#include "adapter/terminal/page.h"
#include "core/display/escape.h"

namespace lv::terminal {
namespace {

struct Columns {
  std::ptrdiff_t id = 0, status = 0, name = 0;
};

Columns Measure(const std::vector<report::LayerResult>& layers) {
  Columns c;
  for (const auto& l : layers) {
    c.id = std::max(c.id, display::Width(l.id.String()));
    c.status = std::max(c.status, display::Width(l.status.String()));
    c.name = std::max(c.name, display::Width(l.id.Name()));
  }
  return c;
}

// ID and status come from fixed vocabularies and are written as they are.
void WriteLayer(PageWriter& w, const report::LayerResult& l, const Columns& c) {
  std::string lead = "  " + w.Badge(l.status) + " " + w.Paint(l.status, Pad(l.status.String(), c.status)) +
                     "  " + Pad(l.id.String(), c.id) + "  " + Pad(l.id.Name(), c.name);
  std::vector<Piece> pieces;
  if (!l.reason.empty()) pieces.push_back(Piece{display::Visible(l.reason.String()), 2});
  display::AppendProse(pieces, display::Visible(l.detail), 2);
  // Two spaces, one, two and two around the columns add 7, so the lead ends right after the name;
  // later lines indent 9, under the first piece and its two leading spaces.
  auto width = c.id + c.status + c.name + w.MarkWidth(l.status);
  w.Flow(lead, width + 7, width + 9, pieces);
  // Absent findings write nothing; present but empty findings write "nothing was found".
  if (l.findings) WriteFindings(w, *l.findings);
}

}  // namespace

void WriteLayers(PageWriter& w, const std::vector<report::LayerResult>& layers) {
  auto columns = Measure(layers);
  for (const auto& l : layers) WriteLayer(w, l, columns);
}

}  // namespace lv::terminal
