/*
 * Encodes and decodes standard padded Base64 from one alphabet string and a 256-entry reverse
 * table built from it at compile time. Encoding packs each three bytes into 24 bits and emits four
 * 6-bit digits, padding a final one or two bytes with '='. Decoding accepts only whole groups of
 * four and '=' only in the last two places of the last group, and it rejects set bits under
 * padding, so each byte string has exactly one accepted text.
 */
#include "adapter/pac/base64.h"

#include <array>
#include <cstdint>

namespace lv::pac {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> Table() {
  std::array<std::int8_t, 256> t{};
  // Every byte outside the alphabet, '=' included, maps to -1 and is rejected wherever padding is
  // not allowed.
  for (auto& v : t) v = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}
constexpr auto kValue = Table();

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  // Output rounds up to whole groups: 4 input bytes give (4+2)/3·4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 |
                            static_cast<unsigned char>(bytes[i + 1]) << 8 |
                            static_cast<unsigned char>(bytes[i + 2]);
    // s takes 18, 12, 6 and 0, emitting the four 6-bit digits highest first.
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One leftover byte yields two digits and "==", two yield three digits and "=", so every
    // output length is a multiple of four.
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  // Empty text passes and decodes to an empty string.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    std::uint32_t v = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // Each '=' shifts in six zero bits so the group stays aligned at 24 bits.
      if (c == '=' && last && j >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      const int d = kValue[static_cast<unsigned char>(c)];
      // pad > 0 rejects a digit after '=', as in "AB=C"; an '=' in the first two places, as in
      // "A===", falls through to the table and fails.
      if (d < 0 || pad > 0) return std::nullopt;
      v = v << 6 | static_cast<std::uint32_t>(d);
    }
    // Bits under the padding must be zero, so that every byte string has one encoding.
    if ((pad == 1 && (v & 0xff) != 0) || (pad == 2 && (v & 0xffff) != 0)) return std::nullopt;
    // One pad leaves 18 data bits and yields two bytes; two pads leave 12 and yield one.
    out += static_cast<char>(v >> 16);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xff);
    if (pad < 1) out += static_cast<char>(v & 0xff);
  }
  return out;
}

}  // namespace lv::pac
