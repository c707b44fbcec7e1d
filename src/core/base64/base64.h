// Base64 in its two alphabets, with or without padding, strict about stray bits or lenient.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace lv::base64 {

enum class Alphabet { kStandard, kURL };

struct Options {
  Alphabet alphabet = Alphabet::kStandard;
  bool padded = true;  // "=" must fill the last quantum; without it, "=" is refused
  bool strict = true;  // the bits left over in the last character must be zero
};

// The decoded bytes, or the 0-based offset of the first character that cannot be read (the
// length of s when the text ends inside a quantum). Line feeds and carriage returns are skipped.
std::expected<std::string, std::size_t> Decode(std::string_view s, Options o);

std::string Encode(std::string_view bytes, Alphabet alphabet, bool padded);

}  // namespace lv::base64
