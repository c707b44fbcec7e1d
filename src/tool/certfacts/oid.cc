#include "tool/certfacts/oid.h"

#include <openssl/obj_mac.h>
#include <openssl/objects.h>

#include <array>

namespace lv::certfacts {

std::string Dotted(const ASN1_OBJECT* obj) {
  if (obj == nullptr) return {};
  std::array<char, 128> small{};
  int n = OBJ_obj2txt(small.data(), static_cast<int>(small.size()), obj, 1);
  if (n <= 0) return {};
  if (static_cast<std::size_t>(n) < small.size())
    return std::string(small.data(), static_cast<std::size_t>(n));
  // Longer than the buffer: n is the full length, so ask again with room for it.
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  OBJ_obj2txt(big.data(), n + 1, obj, 1);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

std::optional<std::string_view> NameFor(std::span<const NIDName> table, int nid) {
  if (nid == NID_undef) return std::nullopt;
  for (const auto& n : table) {
    if (n.nid == nid) return n.name;
  }
  return std::nullopt;
}

}  // namespace lv::certfacts
