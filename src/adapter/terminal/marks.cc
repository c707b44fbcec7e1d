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

std::string_view start(std::string_view color) {
  for (const auto& [name, sequence] : kANSI) {
    if (name == color) return sequence;
  }
  return {};
}

std::string_view mark(const Terminal& t, const status::Status& s) {
  const auto& look = display::Look(s);
  return t.Glyph == GlyphMode::kUnicode ? look.Glyph : look.ASCII;
}

}  // namespace

std::string PageWriter::Paint(const status::Status& s, std::string_view text) const {
  std::string_view sequence = t_.Color == ColorMode::kANSI ? start(display::Look(s).Color) : "";
  if (sequence.empty()) return std::string(text);
  std::string out(sequence);
  out += text;
  out += kReset;
  return out;
}

std::string PageWriter::Badge(const status::Status& s) const {
  return Paint(s, mark(t_, s));
}

std::ptrdiff_t PageWriter::MarkWidth(const status::Status& s) const {
  return display::Width(mark(t_, s));
}

}  // namespace lv::terminal
