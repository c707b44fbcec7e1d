// Object identifiers in dotted form, and the library's numeric identifiers by name.
#pragma once

#include <openssl/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lv::certfacts {

// "1.2.840.113549.1.1.11"; empty for a null or unreadable identifier.
std::string Dotted(const ASN1_OBJECT* obj);

// A library's numeric identifier (NID) with the name this program gives it.
struct NIDName {
  int nid;
  std::string_view name;
};
// The name of nid in the table; an undefined nid has none.
std::optional<std::string_view> NameFor(std::span<const NIDName> table, int nid);

}  // namespace lv::certfacts
