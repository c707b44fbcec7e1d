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

void writeHeading(PageWriter& w, const report::Report& r) {
  w.Line(fmt::format("{} {}   {}", Visible(r.Tool.Name), Visible(r.Tool.Version), Visible(r.Run.Target)));
  const auto& p = r.Run.Platform;
  w.Line(fmt::format("{}   {}   privilege: {}   took {}", display::Timestamp(r.Run.StartedAt),
                     Visible(p.OS + "/" + p.Arch), Visible(r.Run.PrivilegeLevel.String()),
                     display::CompactDuration(r.Run.Duration)));
}

void writeVerdict(PageWriter& w, const report::Verdict& v) {
  auto n = w.MarkWidth(v.Status);
  auto lines = display::Lines(Words(v.Sentence), 99 - n, 99 - n);
  std::string indent(static_cast<std::size_t>(n + 1), ' ');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string text = lines[i].empty() ? "" : w.Paint(v.Status, lines[i]);
    w.Trimmed((i == 0 ? w.Badge(v.Status) + " " : indent) + text);
  }
  w.Trimmed(fmt::format("exit {} {}", v.ExitCode.Int(), v.ExitCode.Name()));
}

void writeNotes(PageWriter& w, const std::vector<report::Note>& notes) {
  if (notes.empty()) {
    w.Line("  nothing was skipped and nothing was left undetermined");
    return;
  }
  for (const auto& note : notes) {
    std::vector<Piece> pieces;
    auto add = [&](std::string text) { pieces.push_back(Piece{std::move(text), pieces.empty() ? 0 : 1}); };
    if (!note.Layer.String().empty()) add(Visible(note.Layer.String()));
    if (!note.Field.empty()) add(Visible(note.Field));
    add("[" + Visible(note.Kind.String()) + "]");
    display::AppendProse(pieces, Visible(note.Detail), 1);
    w.Flow("  - ", 4, 4, pieces);
  }
}

}  // namespace

std::string Terminal::Page(const report::Report& r) const {
  PageWriter w(*this);
  writeHeading(w, r);
  w.Line("");
  writeVerdict(w, r.Verdict);
  w.Line("");
  w.Line("LAYERS");
  WriteLayers(w, r.Layers);
  w.Line("");
  w.Line("NOTES");
  writeNotes(w, r.Notes);
  w.Line("");
  w.Line(kClosing);
  return w.Take();
}

Result<void> Terminal::Render(const Writer& writer, const report::Report& r) const {
  if (!writer) return Fail("the terminal page has nowhere to be written");
  return writer(Page(r));
}

}  // namespace lv::terminal
