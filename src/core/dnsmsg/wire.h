// Fixed sizes and big-endian fields of the DNS wire format, shared by the query and the reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lv::dnsmsg {

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::uint16_t kClassIN = 1;

inline std::uint16_t Get16(std::span<const std::uint8_t> msg, std::size_t at) {
  return static_cast<std::uint16_t>((msg[at] << 8) | msg[at + 1]);
}

inline void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

}  // namespace lv::dnsmsg
