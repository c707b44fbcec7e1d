// A member of a JSON object the way runtimes' answers are read: its key matched ignoring case.
#pragma once

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/jsontext/parse.h"

namespace lv::probe {

// name is in lower case. The first member that matches counts.
inline const jsontext::Value* Field(const jsontext::Value& obj, std::string_view name) {
  for (const auto& m : obj.members) {
    if (m.name.size() == name.size() &&
        std::equal(m.name.begin(), m.name.end(), name.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      return &m.value;
  }
  return nullptr;
}

// The member's text when it is a string.
inline std::optional<std::string> TextField(const jsontext::Value& obj, std::string_view name) {
  auto* v = Field(obj, name);
  if (!v || v->kind != jsontext::Kind::kString) return std::nullopt;
  return v->text;
}

// True only when the member is the boolean true.
inline bool FlagField(const jsontext::Value& obj, std::string_view name) {
  auto* v = Field(obj, name);
  return v && v->kind == jsontext::Kind::kBoolean && v->text == "true";
}

// The text read as a JSON value that must be an object.
inline Result<jsontext::Value> ParseObject(std::string_view json) {
  auto doc = jsontext::ParseLenient(json);
  if (!doc) return Fail(doc.error());
  if (doc->kind != jsontext::Kind::kObject) return Fail("it is not an object");
  return doc;
}

}  // namespace lv::probe
