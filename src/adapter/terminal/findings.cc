/*
 * Lays out the findings listed under one layer row of the terminal page. WriteFindings sets unset
 * environment variables aside for a single "not set" line at the end, and turns every other
 * finding into a Row whose texts pass through Visible once. MeasureFindings takes the widest
 * summary and source, then chooses one layout for the whole group: if any row would pass the page
 * width, every row is flowed as prose instead of aligned. Each row is followed at once by its
 * attachments.
 */
#include <algorithm>

#include "adapter/terminal/page.h"
#include "core/display/escape.h"
#include "core/display/value.h"

namespace lv::terminal {
namespace {

using display::Visible;
using display::Width;

// A finding row's three texts, already made visible.
struct Row {
  // Points into the findings vector given to WriteFindings, so a Row is valid only while that
  // vector is alive.
  const report::Finding* finding;
  std::string summary, source, value;
};

struct FindingColumns {
  bool table = true;  // every row fits the aligned table
  // Widest summary and source, in code points, across all rows.
  std::ptrdiff_t summary = 0, source = 0;
};

FindingColumns MeasureFindings(const std::vector<Row>& rows) {
  FindingColumns c;
  for (const auto& r : rows) {
    c.summary = std::max(c.summary, Width(r.summary));
    c.source = std::max(c.source, Width(r.source));
  }
  for (const auto& r : rows) {
    // Six leading spaces and a two-space gap add 8, and a value adds another gap of 2; with
    // summary 40, source 10 and a 45-wide value the row needs 105 and turns the whole group to
    // flowing.
    auto width =
        r.value.empty() ? c.summary + 6 + c.source + 2 : c.summary + 6 + c.source + 4 + Width(r.value);
    if (width > display::kPageWidth) c.table = false;
  }
  return c;
}

void WriteTableRow(PageWriter& w, const Row& r, const FindingColumns& c) {
  // Padding lines up the columns; Trimmed then drops the padding left on rows that have no value.
  std::string line = "      " + Pad(r.summary, c.summary) + "  " + Pad(r.source, c.source);
  if (!r.value.empty()) line += "  " + r.value;
  w.Trimmed(line);
}

// The source rides on the summary's last word so that it never opens a line by itself.
void WriteFlowingRow(PageWriter& w, const Row& r) {
  auto pieces = display::Prose(r.summary);
  // An empty summary gives no pieces, so the source becomes the first piece with no space before
  // it.
  if (pieces.empty()) {
    pieces.push_back(Piece{r.source, 0});
  } else {
    pieces.back().text += "  " + r.source;
  }
  if (!r.value.empty()) pieces.push_back(Piece{r.value, 2});
  // Six spaces open the first line, and later lines indent 8 so they sit under the text, not the
  // lead.
  w.Flow("      ", 6, 8, pieces);
}

void WriteNotSet(PageWriter& w, const std::vector<std::string>& names) {
  // The lead width is used for both the first and later lines, so wrapped names line up under the
  // first name.
  std::string lead = "      not set (" + report::kSourceDefault.String() + "): ";
  auto width = Width(lead);
  w.Flow(lead, width, width, CommaList(names));
}

}  // namespace

void WriteFindings(PageWriter& w, const std::vector<report::Finding>& findings) {
  if (findings.empty()) {
    w.Line("      nothing was found");
    return;
  }
  std::vector<Row> rows;
  std::vector<std::string> unset;
  for (const auto& f : findings) {
    // Unset variables are left out of rows, so their names never widen the table's columns.
    if (display::IsUnsetVariable(f)) {
      unset.push_back(f.environment_variable->name);
      continue;
    }
    // A finding without a value gets an empty value, which drops both the value column and its
    // gap.
    rows.push_back(Row{&f, Visible(f.summary), Visible(f.source.String()),
                       Visible(display::FindingValue(f).value_or(""))});
  }
  auto columns = MeasureFindings(rows);
  for (const auto& r : rows) {
    if (columns.table) {
      WriteTableRow(w, r, columns);
    } else {
      WriteFlowingRow(w, r);
    }
    // Attachments follow each row in both layouts, before the next row starts.
    WriteAttachments(w, *r.finding);
  }
  if (!unset.empty()) WriteNotSet(w, unset);
}

}  // namespace lv::terminal
