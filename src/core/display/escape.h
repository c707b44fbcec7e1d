// The escaping every shown text passes through. Widths on a page count code points of the escaped
// text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lv::display {

// The page is at most this many code points wide.
inline constexpr std::ptrdiff_t kPageWidth = 100;

// s safe to show to a person: a byte that does not start valid UTF-8 becomes \xNN; C0 and C1
// controls, DEL, the zero-width spaces, joiners and direction marks (U+200B-U+200F), the
// bidirectional embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069) and the byte-order
// mark (U+FEFF) become \uNNNN, so nothing can move the cursor, hide or disguise a line. Lower-case hex.
std::string Visible(std::string_view s);
void AppendVisible(std::string& out, std::string_view s);

// The width of s in code points; an invalid byte counts as one.
std::ptrdiff_t Width(std::string_view s);

}  // namespace lv::display
