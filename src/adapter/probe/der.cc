/*
 * Reads DER elements as views into the caller's bytes, which must outlive every result: Next peels
 * one element off the front of a span, Children repeats it until a content span is used up, OID
 * renders an identifier in dotted form, and Hex prints bytes.
 */
#include "adapter/probe/der.h"

namespace lv::probe::der {

std::optional<Element> Next(std::span<const std::uint8_t>& in) {
  if (in.size() < 2) return std::nullopt;
  // A length byte under 0x80 is the length itself; otherwise its low bits count the length bytes
  // that follow, one to four, so 0x82 0x01 0x00 gives length 256 after a four-byte header.
  std::size_t len = in[1], head = 2;
  if (len & 0x80) {
    std::size_t n = len & 0x7f;
    if (n == 0 || n > 4 || in.size() < 2 + n) return std::nullopt;
    len = 0;
    for (std::size_t i = 0; i < n; ++i) len = (len << 8) | in[2 + i];
    head = 2 + n;
  }
  if (in.size() - head < len) return std::nullopt;
  Element e{in[0], in.subspan(head, len), in.subspan(0, head + len)};
  in = in.subspan(head + len);
  return e;
}

std::optional<std::vector<Element>> Children(std::span<const std::uint8_t> content) {
  std::vector<Element> out;
  while (!content.empty()) {
    auto e = Next(content);
    if (!e) return std::nullopt;
    out.push_back(*e);
  }
  return out;
}

std::optional<std::string> OID(std::span<const std::uint8_t> content) {
  if (content.empty()) return std::nullopt;
  std::string out;
  std::uint64_t value = 0;
  bool first = true;
  for (std::size_t i = 0; i < content.size(); ++i) {
    // Checked before the shift, so a value wider than 64 bits is refused rather than wrapped.
    if (value > (UINT64_MAX >> 7)) return std::nullopt;
    value = (value << 7) | (content[i] & 0x7f);
    if (content[i] & 0x80) continue;
    if (first) {
      // The first value packs two arcs as 40 times the first plus the second, the first capped at
      // 2: 42 gives 1.2, 85 gives 2.5.
      std::uint64_t head = value < 80 ? value / 40 : 2;
      out = std::to_string(head) + "." + std::to_string(value - head * 40);
      first = false;
    } else {
      out += "." + std::to_string(value);
    }
    value = 0;
  }
  // A last byte with its top bit set leaves a value unfinished.
  if (content.back() & 0x80) return std::nullopt;
  return out;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace lv::probe::der
