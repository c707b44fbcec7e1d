/*
 * Maps a status to its mark and colour by comparing its word with a fixed table; a word outside
 * the table gets the fallback.
 */
#include "core/display/look.h"

#include <array>
#include <utility>

namespace lv::display {
namespace {

const std::array<std::pair<std::string_view, Appearance>, 4> kDictionary{{
    {"FAIL", {"\u2718", "x", "red"}},
    {"WARN", {"!", "!", "yellow"}},
    {"UNKNOWN", {"?", "?", "blue"}},
    {"PASS", {"\u2714", "+", "green"}},
}};

const Appearance kUnknownAppearance{"??", "??", ""};

}  // namespace

const Appearance& Look(const status::Status& status) {
  for (const auto& [word, look] : kDictionary) {
    // An exact, case-sensitive match.
    if (word == status.String()) return look;
  }
  return kUnknownAppearance;
}

}  // namespace lv::display
