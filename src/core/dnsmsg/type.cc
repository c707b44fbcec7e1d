/*
 * Names DNS record types and response codes from fixed tables. A known type gets its name and any
 * other 16-bit code gets "TYPE" plus its number. An RCODE below six gets its name and any other
 * value "RCODE" plus the number, so 3 gives "NXDOMAIN" and 9 gives "RCODE9".
 */
#include "core/dnsmsg/type.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace lv::dnsmsg {
namespace {

struct TypeEntry {
  Type type;
  std::string_view name;
};
// kTypes and kAllTypes must list the same types; AllTypes reads only the second and Valid and
// String only the first.
constexpr std::array<TypeEntry, 2> kTypes{{{Type::kA, "A"}, {Type::kAaaa, "AAAA"}}};
constexpr std::array<Type, 2> kAllTypes{Type::kA, Type::kAaaa};

constexpr std::array<std::string_view, 6> kResponseCodes{"NOERROR",  "FORMERR", "SERVFAIL",
                                                         "NXDOMAIN", "NOTIMP",  "REFUSED"};

}  // namespace

std::span<const Type> AllTypes() {
  return kAllTypes;
}

bool Valid(Type t) {
  for (const auto& e : kTypes) {
    if (e.type == t) return true;
  }
  return false;
}

std::string String(Type t) {
  for (const auto& e : kTypes) {
    if (e.type == t) return std::string(e.name);
  }
  return fmt::format("TYPE{}", static_cast<unsigned>(t));
}

std::string ResponseCodeName(unsigned rcode) {
  if (rcode < kResponseCodes.size()) return std::string(kResponseCodes[rcode]);
  return fmt::format("RCODE{}", rcode);
}

}  // namespace lv::dnsmsg
