// Answer packets built from the query they answer, for tests and fuzz seeds.
#pragma once

#include <string_view>
#include <utility>

#include "core/dnsmsg/dnsmsg.h"
#include "core/dnsmsg/wire.h"

namespace lv::dnsmsg {

class FakeAnswer {
 public:
  // The reply to Query(id, name, t): same header and question, QR set. The name must encode.
  FakeAnswer(std::uint16_t id, std::string_view name, Type t) : packet_(Query(id, name, t).value()) {
    packet_[2] |= 0x80;
  }

  FakeAnswer& Rcode(unsigned rcode) {
    packet_[3] = static_cast<std::uint8_t>((packet_[3] & 0xF0) | (rcode & 0x0F));
    return *this;
  }
  FakeAnswer& Truncated() {
    packet_[2] |= 0x02;
    return *this;
  }
  // Appends an answer record whose owner is, by default, a pointer to the question's name.
  FakeAnswer& Record(std::uint16_t type, const Bytes& data, std::uint16_t cls = kClassIN,
                     const Bytes& owner = {0xC0, 0x0C}) {
    packet_.insert(packet_.end(), owner.begin(), owner.end());
    for (std::uint16_t field : {type, cls, std::uint16_t{0}, std::uint16_t{300}}) Put16(packet_, field);
    Put16(packet_, static_cast<std::uint16_t>(data.size()));
    packet_.insert(packet_.end(), data.begin(), data.end());
    const auto count = static_cast<std::uint16_t>(Get16(packet_, 6) + 1);
    packet_[6] = static_cast<std::uint8_t>(count >> 8);
    packet_[7] = static_cast<std::uint8_t>(count);
    return *this;
  }

  const Bytes& Packet() const { return packet_; }

 private:
  Bytes packet_;
};

}  // namespace lv::dnsmsg
