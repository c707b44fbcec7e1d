/*
 * Decodes and encodes base64 in the standard and URL alphabets. Decoding looks each byte up once
 * in a compile-time table that marks data values, skipped line breaks, the padding mark and
 * refused bytes. It packs each four values into three bytes, then checks the padding and the stray
 * bits of a final partial quantum. Encoding packs three bytes into four characters and pads the
 * rest on request.
 */
#include "core/base64/base64.h"

#include <array>
#include <cstdint>

namespace lv::base64 {
namespace {

constexpr std::string_view kStandardChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kURLChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Each byte's value in an alphabet, or one of the markers below: the decoder looks every character up
// once, as it runs over whole bundles of certificates.
constexpr std::uint8_t kSkip = 0x80, kPad = 0x81, kBad = 0xFF;

using Table = std::array<std::uint8_t, 256>;

// Every byte starts as refused; '=' and the line breaks lie outside both alphabets, so their
// markers overwrite no data value.
constexpr Table TableOf(std::string_view chars) {
  Table t{};
  t.fill(kBad);
  for (std::size_t v = 0; v < chars.size(); ++v)
    t[static_cast<unsigned char>(chars[v])] = static_cast<std::uint8_t>(v);
  t['\n'] = t['\r'] = kSkip;
  t['='] = kPad;
  return t;
}

constexpr Table kStandardTable = TableOf(kStandardChars);
constexpr Table kURLTable = TableOf(kURLChars);

}  // namespace

std::expected<std::string, std::size_t> Decode(std::string_view s, Options o) {
  const Table& table = o.alphabet == Alphabet::kStandard ? kStandardTable : kURLTable;
  // At most s.size()/4 full quanta are written, three bytes each; the extra three bytes are
  // headroom that is trimmed below.
  std::string out(s.size() / 4 * 3 + 3, '\0');
  char* w = out.data();
  std::uint32_t acc = 0;
  int have = 0;          // characters of the current quantum
  std::size_t last = 0;  // offset of the last data character
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    const std::uint8_t v = table[static_cast<unsigned char>(s[i])];
    if (v < 64) {
      acc = (acc << 6) | v;
      last = i;
      if (++have == 4) {
        w[0] = static_cast<char>(acc >> 16);
        w[1] = static_cast<char>(acc >> 8);
        w[2] = static_cast<char>(acc);
        w += 3;
        acc = 0;
        have = 0;
      }
    } else if (v == kSkip) {
      continue;
    } else if (v == kPad) {
      break;
    } else {
      return std::unexpected(i);
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  // A '=' ended the loop, so only pads and line breaks may follow, exactly 4 - have pads: "Zg="
  // needs two pads and has one, so the error is at 3.
  if (i < s.size()) {  // padding
    if (!o.padded || have < 2) return std::unexpected(i);
    int need = 4 - have;
    for (; i < s.size(); ++i) {
      const std::uint8_t v = table[static_cast<unsigned char>(s[i])];
      if (v == kSkip) continue;
      if (v != kPad || need == 0) return std::unexpected(i);
      --need;
    }
    if (need != 0) return std::unexpected(s.size());
  } else if (have != 0 && (o.padded || have == 1)) {
    return std::unexpected(have == 1 ? last : s.size());
  }
  // Two characters hold 12 bits, which is one byte plus four leftover bits; three hold 18, which
  // is two bytes plus two. Strict mode refuses nonzero leftovers, as in "Zh==", where h (33) ends
  // in a 1 bit.
  if (have == 2) {
    if (o.strict && (acc & 0xF) != 0) return std::unexpected(last);
    out.push_back(static_cast<char>(acc >> 4));
  } else if (have == 3) {
    if (o.strict && (acc & 0x3) != 0) return std::unexpected(last);
    out.push_back(static_cast<char>(acc >> 10));
    out.push_back(static_cast<char>(acc >> 2));
  }
  return out;
}

std::string Encode(std::string_view bytes, Alphabet alphabet, bool padded) {
  std::string_view chars = alphabet == Alphabet::kStandard ? kStandardChars : kURLChars;
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v =
        (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out.push_back(chars[(v >> shift) & 63]);
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = std::uint8_t(bytes[i]) << 16;
    if (rest == 2) v |= std::uint8_t(bytes[i + 1]) << 8;
    out.push_back(chars[(v >> 18) & 63]);
    out.push_back(chars[(v >> 12) & 63]);
    if (rest == 2) out.push_back(chars[(v >> 6) & 63]);
    if (padded) out.append(rest == 1 ? "==" : "=");
  }
  return out;
}

}  // namespace lv::base64
