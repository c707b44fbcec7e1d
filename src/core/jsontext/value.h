// A JSON value as it was written: members in document order with repeated names kept, and
// numbers as their literal text, so a text can be shown or compared exactly as it came.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/jsonwrite/writer.h"

namespace lv::jsontext {

enum class Kind { Null = 0, Boolean = 1, Number = 2, String = 3, Array = 4, Object = 5 };

struct Member;

struct Value {
  jsontext::Kind Kind = jsontext::Kind::Null;
  // "true" or "false" for a boolean, the literal for a number, the decoded text of a string.
  std::string Text;
  std::vector<Member> Members;  // an object's members, duplicates included
  std::vector<Value> Items;     // an array's elements

  // The first member of that name, or null (also when this is not an object).
  const Value* Find(std::string_view name) const;

  std::string Compact() const;
  // One member or element per line, two spaces per level; no final line feed.
  std::string Indent() const;

  bool operator==(const Value&) const = default;
};

struct Member {
  std::string Name;
  jsontext::Value Value;

  bool operator==(const Member&) const = default;
};

// Writes v through w, so a value can sit inside a larger document at its indentation.
void Write(jsonwrite::Writer& w, const Value& v);

}  // namespace lv::jsontext
