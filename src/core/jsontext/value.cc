#include "core/jsontext/value.h"

#include <charconv>

namespace lv::jsontext {
namespace {

// The whole literal read as an integer of type T; nothing when any of it is left over.
template <class T>
std::optional<T> Whole(std::string_view literal) {
  T n{};
  const char* end = literal.data() + literal.size();
  auto [ptr, ec] = std::from_chars(literal.data(), end, n);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return n;
}

}  // namespace

std::optional<std::int64_t> Value::Int64() const {
  if (kind != Kind::kNumber) return std::nullopt;
  return Whole<std::int64_t>(text);
}

std::optional<std::uint64_t> Value::Uint64() const {
  if (kind != Kind::kNumber) return std::nullopt;
  if (text.starts_with('-')) {
    if (Int64() == 0) return 0;
    return std::nullopt;
  }
  return Whole<std::uint64_t>(text);
}

}  // namespace lv::jsontext
