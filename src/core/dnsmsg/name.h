// DNS names on the wire: encoding one for a question, stepping over one in a packet, and
// comparing a question's name with the name that was asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.h"
#include "core/dnsmsg/dnsmsg.h"

namespace lv::dnsmsg {

// The wire form of name, labels in the case given, terminator included.
Result<Bytes> EncodeName(std::string_view name);

// The offset just past the name that starts at `at`. Compression pointers end a name without
// being followed: nothing after the question is compared by name.
Result<std::size_t> SkipName(std::span<const std::uint8_t> msg, std::size_t at);

// True when the uncompressed name at `at` spells want, ignoring letter case.
bool SameName(std::span<const std::uint8_t> msg, std::size_t at, std::string_view want);

}  // namespace lv::dnsmsg
