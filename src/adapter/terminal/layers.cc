#include <algorithm>

#include "adapter/terminal/page.h"
#include "core/display/escape.h"

namespace lv::terminal {
namespace {

struct Columns {
  std::ptrdiff_t id = 0, status = 0, name = 0;
};

Columns measure(const std::vector<report::LayerResult>& layers) {
  Columns c;
  for (const auto& l : layers) {
    c.id = std::max(c.id, display::Width(l.ID.String()));
    c.status = std::max(c.status, display::Width(l.Status.String()));
    c.name = std::max(c.name, display::Width(l.ID.Name()));
  }
  return c;
}

// ID and status come from fixed vocabularies and are written as they are.
void writeLayer(PageWriter& w, const report::LayerResult& l, const Columns& c) {
  std::string lead = "  " + w.Badge(l.Status) + " " + w.Paint(l.Status, Pad(l.Status.String(), c.status)) +
                     "  " + Pad(l.ID.String(), c.id) + "  " + Pad(l.ID.Name(), c.name);
  std::vector<Piece> pieces;
  if (!l.Reason.empty()) pieces.push_back(Piece{display::Visible(l.Reason.String()), 2});
  display::AppendProse(pieces, display::Visible(l.Detail), 2);
  auto width = c.id + c.status + c.name + w.MarkWidth(l.Status);
  w.Flow(lead, width + 7, width + 9, pieces);
  if (l.Findings) WriteFindings(w, *l.Findings);
}

}  // namespace

void WriteLayers(PageWriter& w, const std::vector<report::LayerResult>& layers) {
  auto columns = measure(layers);
  for (const auto& l : layers) writeLayer(w, l, columns);
}

}  // namespace lv::terminal
