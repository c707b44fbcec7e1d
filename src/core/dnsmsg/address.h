// Address bytes from an A or AAAA record as the text the rest of the program dials and reports.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lv::dnsmsg {

// Dotted quad for 4 bytes; for 16, lower-case IPv6 text with the longest run of two or more zero
// groups compressed (the first such run on a tie). Any other size gives an empty text.
std::string AddressText(std::span<const std::uint8_t> bytes);

}  // namespace lv::dnsmsg
