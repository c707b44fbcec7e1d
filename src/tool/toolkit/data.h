// Building a tool's data record as an ordered JSON value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/jsontext/value.h"

namespace lv::toolkit::data {

using jsontext::Value;

inline Value Null() {
  return Value{};
}
inline Value Bool(bool b) {
  return Value{.kind = jsontext::Kind::kBoolean, .text = b ? "true" : "false"};
}
inline Value Int(std::int64_t n) {
  return Value{.kind = jsontext::Kind::kNumber, .text = std::to_string(n)};
}
inline Value Str(std::string_view s) {
  return Value{.kind = jsontext::Kind::kString, .text = std::string(s)};
}
inline Value OptStr(const std::optional<std::string>& s) {
  return s ? Str(*s) : Null();
}
inline Value OptInt(const std::optional<std::int64_t>& n) {
  return n ? Int(*n) : Null();
}

// An array, empty rather than null.
inline Value Array(std::vector<Value> items = {}) {
  return Value{.kind = jsontext::Kind::kArray, .items = std::move(items)};
}
inline Value Strings(const std::vector<std::string>& items) {
  Value v = Array();
  for (const auto& s : items) v.items.push_back(Str(s));
  return v;
}
inline Value Ints(const std::vector<int>& items) {
  Value v = Array();
  for (int n : items) v.items.push_back(Int(n));
  return v;
}

// An object whose members are added in the order they are set.
class Object {
 public:
  Object& Set(std::string name, Value v) {
    value_.members.push_back({std::move(name), std::move(v)});
    return *this;
  }
  Value Take() { return std::move(value_); }

 private:
  Value value_{.kind = jsontext::Kind::kObject};
};

}  // namespace lv::toolkit::data
