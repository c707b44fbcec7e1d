/*
 * Returns valid UTF-8 untouched after one check. Otherwise it walks the text, spelling each
 * rejected byte at or above 0x80 as \x and two hex digits, and copying every other sequence whole
 * by its DecodeRune width.
 */
#include "adapter/render/json_decodable.h"

#include "base/text.h"

namespace lv::render {

std::string Decodable(std::string_view text) {
  if (text::ValidUTF8(text)) return std::string(text);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80 && !text::ValidAt(text, i)) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
      ++i;
      continue;
    }
    std::size_t n = text::DecodeRune(text, i).width;
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace lv::render
