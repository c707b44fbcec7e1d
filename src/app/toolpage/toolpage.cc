#include "app/toolpage/toolpage.h"

#include <algorithm>

#include <fmt/format.h>

#include "adapter/terminal/page.h"
#include "core/display/escape.h"

namespace lv::toolpage {
namespace {

using display::Visible;
using display::Width;
using terminal::PageWriter;

// The fewest columns a note is flowed into.
constexpr std::ptrdiff_t kNarrowestNote = 10;

std::string upper(std::string s) {
  for (auto& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::vector<std::string> linesOf(std::string_view body) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    auto nl = body.find('\n', start);
    out.emplace_back(body.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) return out;
    start = nl + 1;
  }
}

std::string visibleLines(std::string_view body) {
  std::string out;
  bool first = true;
  for (const auto& line : linesOf(body)) {
    if (!first) out += '\n';
    out += Visible(line);
    first = false;
  }
  return out;
}

void writeChecks(PageWriter& w, const std::vector<spec::Check>& checks) {
  std::ptrdiff_t L = 0;
  for (const auto& c : checks) L = std::max(L, Width(c.Status.String()));
  for (const auto& c : checks) {
    std::ptrdiff_t n = w.MarkWidth(c.Status);
    std::string lead = "  " + w.Badge(c.Status) + " " + w.Paint(c.Status, terminal::Pad(c.Status.String(), L));
    std::vector<display::Piece> pieces;
    display::AppendProse(pieces, Visible(c.Summary), 2);
    w.Flow(lead, L + n + 3, L + n + 5, pieces);
  }
}

void writeFields(PageWriter& w, const std::vector<spec::Field>& fields) {
  std::ptrdiff_t labelW = 0, valueW = 0, markW = 0;
  bool anyStatus = false;
  for (const auto& f : fields) {
    labelW = std::max(labelW, Width(Visible(f.Label)));
    valueW = std::max(valueW, std::min<std::ptrdiff_t>(Width(Visible(f.Value)), 40));
    anyStatus |= !f.Status.String().empty();
  }
  if (anyStatus) {
    for (const auto* s : {&status::FAIL, &status::WARN, &status::UNKNOWN, &status::PASS}) {
      markW = std::max(markW, w.MarkWidth(*s));
    }
    markW += 1;
  }
  for (const auto& f : fields) {
    std::string mark;
    if (markW > 0) {
      mark = f.Status.String().empty() ? std::string(static_cast<std::size_t>(markW), ' ')
                                       : w.Badge(f.Status) + std::string(static_cast<std::size_t>(markW - w.MarkWidth(f.Status)), ' ');
    }
    std::string lead = "  " + mark + terminal::Pad(Visible(f.Label), labelW) + "  ";
    std::string value = Visible(f.Value);
    if (f.Note.empty()) {
      w.Trimmed(lead + value);
      continue;
    }
    lead += terminal::Pad(value, valueW) + "  ";
    std::ptrdiff_t width = labelW + markW + std::max(valueW, Width(value)) + 6;
    if (width > display::kPageWidth - kNarrowestNote) {
      // Beside a value this wide the note would stand one word to a line; it follows on the same line instead.
      w.Trimmed(lead + Visible(f.Note));
      continue;
    }
    w.Flow(lead, width, width, terminal::Words(f.Note));
  }
}

void writeBlock(PageWriter& w, const spec::Block& b) {
  w.Line("");
  w.Line(upper(Visible(b.Title)));
  if (b.Kind == spec::kCode) {
    for (const auto& line : linesOf(b.Body)) w.Trimmed("  " + Visible(line));
  } else if (b.Kind == spec::kFields) {
    writeFields(w, b.Fields);
  } else {
    w.Flow("  ", 2, 2, terminal::Words(b.Body));
  }
}

}  // namespace

std::string Page(const terminal::Terminal& t, const ToolPage& page) {
  PageWriter w(t);
  w.Line(fmt::format("linkvetter {}   tool {} - {}", Visible(page.Version), page.Tool->ID, page.Tool->Title));
  w.Line("judged at " + prose::RFC3339(page.EvaluatedAt));
  const auto& o = page.Outcome;
  if (!o.Notes.empty()) {
    w.Line("");
    w.Line("NOTES");
    for (const auto& n : o.Notes) w.Flow("  ", 2, 2, terminal::Words(n));
  }
  if (!o.Checks.empty()) {
    w.Line("");
    w.Line("CHECKS");
    writeChecks(w, o.Checks);
  }
  for (const auto& b : o.View) writeBlock(w, b);
  w.Line("");
  w.Line("This shows what the input carries. Read it before pasting it anywhere.");
  return w.Take();
}

Result<void> RenderTool(const terminal::Terminal& t, const terminal::Writer& writer, const ToolPage& page) {
  return writer(Page(t, page));
}

spec::Outcome Shown(const spec::Outcome& o) {
  return Shown(spec::Outcome(o));
}

spec::Outcome Shown(spec::Outcome&& o) {
  for (auto& n : o.Notes) n = Visible(n);
  for (auto& c : o.Checks) {
    c.ID = Visible(c.ID);
    c.Summary = Visible(c.Summary);
  }
  for (auto& b : o.View) {
    b.Title = Visible(b.Title);
    b.Language = Visible(b.Language);
    b.Body = visibleLines(b.Body);
    for (auto& f : b.Fields) {
      f.Label = Visible(f.Label);
      f.Value = Visible(f.Value);
      f.Note = Visible(f.Note);
    }
  }
  return std::move(o);
}

}  // namespace lv::toolpage
