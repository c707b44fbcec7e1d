// Punycode, the bootstring encoding of RFC 3492 with its published parameters, for one label.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace lv::idna {

// How far the encoder got when it found no next code point to insert; valid input never stops.
struct Shortfall {
  std::size_t done, total;
};

// The Punycode form of code points, without the "xn--" prefix: the basic code points as given,
// a "-" after them when there are any, then the encoded insertions.
std::expected<std::string, Shortfall> EncodePunycode(std::u32string_view code_points);

}  // namespace lv::idna
