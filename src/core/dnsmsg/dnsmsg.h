// DNS packets for one name and one record type: the query we send, and the reading of an answer,
// strict about whether the answer belongs to the question that was asked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/dnsmsg/type.h"

namespace lv::dnsmsg {

using Bytes = std::vector<std::uint8_t>;

// Wrapped into every refusal that means the packet answers some other question, so a caller can
// count stray replies apart from broken ones.
inline constexpr ErrorId kErrNotOurs{"this answer belongs to a different question"};

// What Parse reads from an answer.
struct Message {
  // The RCODE name; "NODATA" for NOERROR without a single record of the wanted type.
  std::string response_code;
  bool truncated = false;
  // Addresses of the wanted type and class IN, in packet order, as text.
  std::vector<std::string> addresses;

  bool operator==(const Message&) const = default;
};

// The packet's identifier, when it is long enough to carry a header.
std::optional<std::uint16_t> ID(std::span<const std::uint8_t> msg);

// A recursive query for one name and type, without EDNS.
Result<Bytes> Query(std::uint16_t id, std::string_view name, Type t);

// Nothing when name can be asked about; else the error Query would give for it.
Result<> EncodableName(std::string_view name);

// Reads the question and answer sections of msg. The whole packet is refused on the first problem.
Result<Message> Parse(std::span<const std::uint8_t> msg, std::uint16_t want_id, std::string_view want_name,
                      Type want);

}  // namespace lv::dnsmsg
