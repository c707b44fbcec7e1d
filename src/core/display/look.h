// How a status looks on every page: its mark with and without Unicode, and its colour's name.
#pragma once

#include <string_view>

#include "core/status/status.h"

namespace lv::display {

struct Appearance {
  std::string_view glyph;  // the Unicode mark
  std::string_view ascii;  // the mark where Unicode cannot be shown
  std::string_view color;  // a colour name; empty for none
};

// The look of status; a word outside the four gets "??" in both modes and no colour.
const Appearance& Look(const status::Status& status);

}  // namespace lv::display
