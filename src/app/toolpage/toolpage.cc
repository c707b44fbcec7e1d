/*
 * Renders a tool's outcome as a plain-text page, and makes an escaped copy of an outcome. Page
 * writes everything through one PageWriter in a fixed order: a heading, the notes, the checks,
 * each view block, then a closing line, and returns the accumulated text. WriteBlock picks a
 * layout by block kind, and WriteFields sizes its columns in a first pass over the fields before
 * writing any row. Texts taken from the outcome are run through Visible before they reach the
 * page. Shown applies that escaping to the outcome itself and leaves its statuses and kinds as
 * they are.
 */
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

// Only ASCII a to z are raised; every other byte, including the bytes of multibyte UTF-8, passes
// through unchanged.
std::string Upper(std::string s) {
  for (auto& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Splits on '\n' alone, so a trailing line feed yields a final empty line and an empty body yields
// one empty line: "a\nb\n" gives "a", "b", "".
std::vector<std::string> LinesOf(std::string_view body) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    auto nl = body.find('\n', start);
    out.emplace_back(body.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) return out;
    start = nl + 1;
  }
}

// Escapes each line on its own and rejoins them with '\n', so line breaks survive while other
// control bytes are escaped; the output has as many lines as the input.
std::string VisibleLines(std::string_view body) {
  std::string out;
  bool first = true;
  for (const auto& line : LinesOf(body)) {
    if (!first) out += '\n';
    out += Visible(line);
    first = false;
  }
  return out;
}

void WriteChecks(PageWriter& w, const std::vector<toolkit::Check>& checks) {
  std::ptrdiff_t l = 0;
  // l is the widest status word; in the test's checks, UNKNOWN makes it 7, so FAIL is padded with
  // three spaces.
  for (const auto& c : checks) l = std::max(l, Width(c.status.String()));
  for (const auto& c : checks) {
    std::ptrdiff_t n = w.MarkWidth(c.status);
    std::string lead =
        "  " + w.Badge(c.status) + " " + w.Paint(c.status, terminal::Pad(c.status.String(), l));
    std::vector<display::Piece> pieces;
    display::AppendProse(pieces, Visible(c.summary), 2);
    // The lead is 2 + n + 1 + l columns wide, which is the first-line width passed here; wrapped
    // lines of the summary are indented two columns further.
    w.Flow(lead, l + n + 3, l + n + 5, pieces);
  }
}

void WriteFields(PageWriter& w, const std::vector<toolkit::Field>& fields) {
  std::ptrdiff_t label_w = 0, value_w = 0, mark_w = 0;
  bool any_status = false;
  for (const auto& f : fields) {
    label_w = std::max(label_w, Width(Visible(f.label)));
    // The value column is capped at 40 so that one long value does not push every note to the
    // right; a longer value overruns only its own row.
    value_w = std::max(value_w, std::min<std::ptrdiff_t>(Width(Visible(f.value)), 40));
    any_status |= !f.status.String().empty();
  }
  // The mark column appears only when some field has a status; it is sized to the widest of the
  // four marks plus a space, so rows without a status get blanks of the same width.
  if (any_status) {
    for (const auto* s : {&status::kFail, &status::kWarn, &status::kUnknown, &status::kPass}) {
      mark_w = std::max(mark_w, w.MarkWidth(*s));
    }
    mark_w += 1;
  }
  for (const auto& f : fields) {
    std::string mark;
    if (mark_w > 0) {
      mark = f.status.String().empty()
                 ? std::string(static_cast<std::size_t>(mark_w), ' ')
                 : w.Badge(f.status) +
                       std::string(static_cast<std::size_t>(mark_w - w.MarkWidth(f.status)), ' ');
    }
    std::string lead = "  " + mark + terminal::Pad(Visible(f.label), label_w) + "  ";
    std::string value = Visible(f.value);
    // Without a note the value is not padded, and trailing blanks are trimmed.
    if (f.note.empty()) {
      w.Trimmed(lead + value);
      continue;
    }
    lead += terminal::Pad(value, value_w) + "  ";
    // This is the column where the note starts: 2 + mark + label + 2 + value + 2. A value wider
    // than the cap uses its own width, e.g. label 13, mark 2, value 60 gives 81.
    std::ptrdiff_t width = label_w + mark_w + std::max(value_w, Width(value)) + 6;
    if (width > display::kPageWidth - kNarrowestNote) {
      // Beside a value this wide the note would stand one word to a line; it follows on the same line
      // instead.
      w.Trimmed(lead + Visible(f.note));
      continue;
    }
    w.Flow(lead, width, width, terminal::Words(f.note));
  }
}

// Each block opens with a blank line and its title in capitals; kinds other than code and fields
// are flowed as prose.
void WriteBlock(PageWriter& w, const toolkit::Block& b) {
  w.Line("");
  w.Line(Upper(Visible(b.title)));
  if (b.kind == toolkit::kCode) {
    for (const auto& line : LinesOf(b.body)) w.Trimmed("  " + Visible(line));
  } else if (b.kind == toolkit::kFields) {
    WriteFields(w, b.fields);
  } else {
    w.Flow("  ", 2, 2, terminal::Words(b.body));
  }
}

}  // namespace

std::string Page(const terminal::Terminal& t, const ToolPage& page) {
  PageWriter w(t);
  // page.tool is dereferenced, so it must be set; its id and title are written as they are.
  w.Line(fmt::format("linkvetter {}   tool {} - {}", Visible(page.version), page.tool->id, page.tool->title));
  w.Line("judged at " + prose::RFC3339(page.evaluated_at));
  const auto& o = page.outcome;
  if (!o.notes.empty()) {
    w.Line("");
    w.Line("NOTES");
    for (const auto& n : o.notes) w.Flow("  ", 2, 2, terminal::Words(n));
  }
  if (!o.checks.empty()) {
    w.Line("");
    w.Line("CHECKS");
    WriteChecks(w, o.checks);
  }
  for (const auto& b : o.view) WriteBlock(w, b);
  w.Line("");
  w.Line("This shows what the input carries. Read it before pasting it anywhere.");
  // Take hands back everything written so far as one string.
  return w.Take();
}

Result<void> RenderTool(const terminal::Terminal& t, const terminal::Writer& writer, const ToolPage& page) {
  return writer(Page(t, page));
}

// Copies the outcome and escapes the copy through the overload that consumes it.
toolkit::Outcome Shown(const toolkit::Outcome& o) {
  return Shown(toolkit::Outcome(o));
}

toolkit::Outcome Shown(toolkit::Outcome&& o) {
  for (auto& n : o.notes) n = Visible(n);
  for (auto& c : o.checks) {
    c.id = Visible(c.id);
    c.summary = Visible(c.summary);
  }
  for (auto& b : o.view) {
    b.title = Visible(b.title);
    b.language = Visible(b.language);
    // Code bodies are escaped line by line so their line breaks stay real.
    b.body = VisibleLines(b.body);
    for (auto& f : b.fields) {
      f.label = Visible(f.label);
      f.value = Visible(f.value);
      f.note = Visible(f.note);
    }
  }
  return std::move(o);
}

}  // namespace lv::toolpage
