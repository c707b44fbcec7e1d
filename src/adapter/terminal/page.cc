/*
 * Builds the page in a single string that Take hands over, ending every line with a newline.
 * Trimmed and Flow remove trailing spaces from each line they write. Flow wraps pieces to the page
 * width less the lead width on the first line and less the indent on later ones. The lead width is
 * passed in rather than measured because a lead may hold colour sequences.
 */
#include "adapter/terminal/page.h"

#include "core/display/escape.h"

namespace lv::terminal {

void PageWriter::Line(std::string_view line) {
  out_ += line;
  out_ += '\n';
}

void PageWriter::Trimmed(std::string_view line) {
  auto end = line.find_last_not_of(' ');
  // A line of nothing but spaces becomes an empty line.
  Line(end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1));
}

void PageWriter::Flow(std::string_view lead, std::ptrdiff_t lead_width, std::ptrdiff_t indent,
                      const std::vector<Piece>& pieces) {
  auto lines = display::Lines(pieces, display::kPageWidth - lead_width, display::kPageWidth - indent);
  std::string margin(static_cast<std::size_t>(indent), ' ');
  for (std::size_t i = 0; i < lines.size(); ++i) Trimmed((i == 0 ? std::string(lead) : margin) + lines[i]);
}

void PageWriter::Labelled(std::string_view label, const std::vector<Piece>& pieces) {
  std::string lead = "        " + std::string(label) + " ";
  auto width = display::Width(lead);
  Flow(lead, width, width, pieces);
}

std::string Pad(std::string_view text, std::ptrdiff_t width) {
  std::string out(text);
  // Text already at or past the width is returned whole, never cut.
  if (auto w = display::Width(text); w < width) out.append(static_cast<std::size_t>(width - w), ' ');
  return out;
}

std::vector<Piece> Words(std::string_view text) {
  return display::Prose(display::Visible(text));
}

std::vector<Piece> CommaList(const std::vector<std::string>& entries) {
  std::vector<Piece> out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The first entry has no space before it and the rest one each; for a, b and c this gives "a,
    // b, c".
    out.push_back(Piece{display::Visible(entries[i]) + (i + 1 < entries.size() ? "," : ""), i == 0 ? 0 : 1});
  }
  return out;
}

}  // namespace lv::terminal
