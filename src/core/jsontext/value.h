// A JSON value as it was written: members in document order with repeated names kept, and
// numbers as their literal text, so a text can be shown or compared exactly as it came.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/jsonwrite/writer.h"

namespace lv::jsontext {

enum class Kind { kNull = 0, kBoolean = 1, kNumber = 2, kString = 3, kArray = 4, kObject = 5 };

struct Member;

struct Value {
  jsontext::Kind kind = jsontext::Kind::kNull;
  // "true" or "false" for a boolean, the literal for a number, the decoded text of a string.
  std::string text;
  std::vector<Member> members;  // an object's members, duplicates included
  std::vector<Value> items;     // an array's elements

  // The first member of that name, or null (also when this is not an object).
  const Value* Find(std::string_view name) const;

  // A number written without fraction or exponent that fits the type, else nothing. As with
  // RapidJSON's own document, -0 is a zero of either type.
  std::optional<std::int64_t> Int64() const;
  std::optional<std::uint64_t> Uint64() const;

  std::string Compact() const;
  // One member or element per line, two spaces per level; no final line feed.
  std::string Indent() const;

  bool operator==(const Value&) const = default;
};

struct Member {
  std::string name;
  jsontext::Value value;

  bool operator==(const Member&) const = default;
};

// Writes v through w, so a value can sit inside a larger document at its indentation.
void Write(jsonwrite::Writer& w, const Value& v);

}  // namespace lv::jsontext
