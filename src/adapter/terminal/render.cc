/*
 * Assembles the page in a fixed order: heading, verdict, layer table, notes and the closing
 * warning, with blank lines between the sections. Render refuses a missing writer and otherwise
 * builds the whole page before passing it in one call, so a failing writer gets nothing partial.
 */
#include <fmt/format.h>

#include "adapter/terminal/page.h"
#include "adapter/terminal/terminal.h"
#include "core/display/clock.h"
#include "core/display/escape.h"

namespace lv::terminal {
namespace {

using display::Visible;

constexpr std::string_view kClosing =
    "This report contains internal names and paths. Read it before pasting it anywhere.";

void WriteHeading(PageWriter& w, const report::Report& r) {
  w.Line(fmt::format("{} {}   {}", Visible(r.tool.name), Visible(r.tool.version), Visible(r.run.target)));
  const auto& p = r.run.platform;
  w.Line(fmt::format("{}   {}   privilege: {}   took {}", display::Timestamp(r.run.started_at),
                     Visible(p.os + "/" + p.arch), Visible(r.run.privilege_level.String()),
                     display::CompactDuration(r.run.duration)));
}

void WriteVerdict(PageWriter& w, const report::Verdict& v) {
  auto n = w.MarkWidth(v.status);
  // The badge and its space take n + 1 columns, so wrapping every line to 99 - n keeps each one
  // within 100.
  auto lines = display::Lines(Words(v.sentence), 99 - n, 99 - n);
  std::string indent(static_cast<std::size_t>(n + 1), ' ');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Each line is painted on its own, so the colour resets at every line end; empty lines stay
    // unpainted so no bare sequences are written.
    std::string text = lines[i].empty() ? "" : w.Paint(v.status, lines[i]);
    w.Trimmed((i == 0 ? w.Badge(v.status) + " " : indent) + text);
  }
  w.Trimmed(fmt::format("exit {} {}", v.exit_code.Int(), v.exit_code.Name()));
}

void WriteNotes(PageWriter& w, const std::vector<report::Note>& notes) {
  if (notes.empty()) {
    w.Line("  nothing was skipped and nothing was left undetermined");
    return;
  }
  for (const auto& note : notes) {
    std::vector<Piece> pieces;
    // Only the first piece has no space before it, whether it is the layer, the field or the kind.
    auto add = [&](std::string text) { pieces.push_back(Piece{std::move(text), pieces.empty() ? 0 : 1}); };
    if (!note.layer.String().empty()) add(Visible(note.layer.String()));
    if (!note.field.empty()) add(Visible(note.field));
    add("[" + Visible(note.kind.String()) + "]");
    display::AppendProse(pieces, Visible(note.detail), 1);
    // The dash lead and the later lines both take 4 columns, so wrapped text lines up under the
    // first word.
    w.Flow("  - ", 4, 4, pieces);
  }
}

}  // namespace

std::string Terminal::Page(const report::Report& r) const {
  PageWriter w(*this);
  WriteHeading(w, r);
  w.Line("");
  WriteVerdict(w, r.verdict);
  w.Line("");
  w.Line("LAYERS");
  WriteLayers(w, r.layers);
  w.Line("");
  w.Line("NOTES");
  WriteNotes(w, r.notes);
  w.Line("");
  w.Line(kClosing);
  return w.Take();
}

Result<void> Terminal::Render(const Writer& writer, const report::Report& r) const {
  // An empty writer fails before the page is built.
  if (!writer) return Fail("the terminal page has nowhere to be written");
  return writer(Page(r));
}

}  // namespace lv::terminal
