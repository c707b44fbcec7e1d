/*
 * Builds the query packets that Parse later matches answers against, and exposes the header
 * identifier and the name check. Query refuses types Valid rejects and names EncodeName rejects.
 * Otherwise it writes the header with the given id, RD set and one question, then the encoded
 * name, the record type and class IN.
 */
#include <fmt/format.h>

#include "core/dnsmsg/dnsmsg.h"
#include "core/dnsmsg/name.h"
#include "core/dnsmsg/wire.h"

namespace lv::dnsmsg {
namespace {

// Only RD is set: a standard query (opcode 0) that asks the resolver to recurse.
constexpr std::uint16_t kRecursionDesired = 0x0100;

}  // namespace

std::optional<std::uint16_t> ID(std::span<const std::uint8_t> msg) {
  if (msg.size() < kHeaderSize) return std::nullopt;
  return Get16(msg, 0);
}

// Gives the same errors as Query's name step, since both come from EncodeName.
Result<> EncodableName(std::string_view name) {
  auto encoded = EncodeName(name);
  if (!encoded) return Fail(encoded.error());
  return {};
}

Result<Bytes> Query(std::uint16_t id, std::string_view name, Type t) {
  if (!Valid(t)) {
    return Fail(fmt::format(
        "{} is not a record type this program knows how to read back, so it will not ask for it", String(t)));
  }
  auto encoded = EncodeName(name);
  if (!encoded) return Fail(encoded.error());
  Bytes out;
  out.reserve(kHeaderSize + encoded->size() + 4);
  // The header fields are the id, the flags, a question count of 1, and zero answer, authority and
  // additional counts.
  for (std::uint16_t field :
       {id, kRecursionDesired, std::uint16_t{1}, std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{0}}) {
    Put16(out, field);
  }
  out.insert(out.end(), encoded->begin(), encoded->end());
  Put16(out, static_cast<std::uint16_t>(t));
  Put16(out, kClassIN);
  return out;
}

}  // namespace lv::dnsmsg
