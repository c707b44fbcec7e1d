// The record types this program asks for, and the names of the response codes it reads back.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lv::dnsmsg {

// A DNS record type code. Any 16-bit code may be held (read from a packet); Valid tells whether it
// is one the program asks for.
enum class Type : std::uint16_t { kA = 1, kAaaa = 28 };

// The types a run asks for, in the order every consumer walks them: A, then AAAA.
std::span<const Type> AllTypes();
bool Valid(Type t);
// "A", "AAAA", or "TYPE" and the decimal code for any other.
std::string String(Type t);

// The name of a 4-bit RCODE: "NOERROR", "NXDOMAIN", ..., or "RCODE" and the decimal value.
std::string ResponseCodeName(unsigned rcode);

}  // namespace lv::dnsmsg
