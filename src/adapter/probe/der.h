// A reader of DER elements, as much of it as the probes need.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lv::probe::der {

struct Element {
  std::uint8_t tag = 0;
  std::span<const std::uint8_t> content;
  std::span<const std::uint8_t> whole;  // header and content
};

// The next element of in, which moves past it; nullopt when it does not read.
std::optional<Element> Next(std::span<const std::uint8_t>& in);
// Every element of a constructed element's content; nullopt when one does not read.
std::optional<std::vector<Element>> Children(std::span<const std::uint8_t> content);
// An object identifier in dotted form; nullopt when it does not decode.
std::optional<std::string> OID(std::span<const std::uint8_t> content);
std::string Hex(std::span<const std::uint8_t> bytes);

inline constexpr std::uint8_t kInteger = 0x02, kOctetString = 0x04, kOID = 0x06, kUTCTime = 0x17,
                              kGeneralizedTime = 0x18, kSequence = 0x30, kSet = 0x31, kExplicit0 = 0xA0;

}  // namespace lv::probe::der
