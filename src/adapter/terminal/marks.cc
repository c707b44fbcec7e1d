/*
 * Gives each status its mark and colour for the page. The mark is the look's glyph in Unicode mode
 * and its ASCII form otherwise. Colour applies only in ANSI mode and only to the four colour names
 * in the table; any other status text stays plain.
 */
#include <array>
#include <utility>

#include "adapter/terminal/page.h"
#include "core/display/escape.h"
#include "core/display/look.h"

namespace lv::terminal {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

const std::array<std::pair<std::string_view, std::string_view>, 4> kANSI{{
    {"red", "\x1b[31m"},
    {"yellow", "\x1b[33m"},
    {"blue", "\x1b[34m"},
    {"green", "\x1b[32m"},
}};

std::string_view Start(std::string_view color) {
  for (const auto& [name, sequence] : kANSI) {
    if (name == color) return sequence;
  }
  // An unknown colour name yields an empty sequence, which makes Paint return the text unchanged.
  return {};
}

std::string_view Mark(const Terminal& t, const status::Status& s) {
  const auto& look = display::Look(s);
  return t.glyph == GlyphMode::kUnicode ? look.glyph : look.ascii;
}

}  // namespace

std::string PageWriter::Paint(const status::Status& s, std::string_view text) const {
  std::string_view sequence = t_.color == ColorMode::kANSI ? Start(display::Look(s).color) : "";
  if (sequence.empty()) return std::string(text);
  std::string out(sequence);
  out += text;
  out += kReset;
  return out;
}

std::string PageWriter::Badge(const status::Status& s) const {
  return Paint(s, Mark(t_, s));
}

std::ptrdiff_t PageWriter::MarkWidth(const status::Status& s) const {
  // Measured on the uncoloured mark, so escape sequences never count toward the width.
  return display::Width(Mark(t_, s));
}

}  // namespace lv::terminal
