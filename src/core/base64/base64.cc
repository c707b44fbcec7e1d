#include "core/base64/base64.h"

#include <array>
#include <cstdint>

namespace lv::base64 {
namespace {

constexpr std::string_view kStandardChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kURLChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int valueOf(char c, Alphabet a) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (a == Alphabet::kStandard) {
    if (c == '+') return 62;
    if (c == '/') return 63;
  } else {
    if (c == '-') return 62;
    if (c == '_') return 63;
  }
  return -1;
}

bool lineBreak(char c) { return c == '\n' || c == '\r'; }

}  // namespace

std::expected<std::string, std::size_t> Decode(std::string_view s, Options o) {
  std::string out;
  out.reserve(s.size() / 4 * 3 + 3);
  std::uint32_t acc = 0;
  int have = 0;              // characters of the current quantum
  std::size_t last = 0;      // offset of the last data character
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (lineBreak(c)) continue;
    if (c == '=') break;
    int v = valueOf(c, o.alphabet);
    if (v < 0) return std::unexpected(i);
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    last = i;
    if (++have == 4) {
      out.push_back(static_cast<char>(acc >> 16));
      out.push_back(static_cast<char>(acc >> 8));
      out.push_back(static_cast<char>(acc));
      acc = 0;
      have = 0;
    }
  }
  if (i < s.size()) {  // padding
    if (!o.padded || have < 2) return std::unexpected(i);
    int need = 4 - have;
    for (; i < s.size(); ++i) {
      if (lineBreak(s[i])) continue;
      if (s[i] != '=' || need == 0) return std::unexpected(i);
      --need;
    }
    if (need != 0) return std::unexpected(s.size());
  } else if (have != 0 && (o.padded || have == 1)) {
    return std::unexpected(have == 1 ? last : s.size());
  }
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
    std::uint32_t v = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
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
