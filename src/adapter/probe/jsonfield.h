// A member of a JSON object the way runtimes' answers are read: its key matched ignoring case.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "base/error.h"

namespace lv::probe {

// name is in lower case.
inline const rapidjson::Value* Field(const rapidjson::Value& obj, std::string_view name) {
  for (auto it = obj.MemberBegin(); it != obj.MemberEnd(); ++it) {
    std::string_view key(it->name.GetString(), it->name.GetStringLength());
    if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        }))
      return &it->value;
  }
  return nullptr;
}

// The text parsed into doc, which must hold an object.
inline Result<void> ParseObject(rapidjson::Document& doc, std::string_view json) {
  doc.Parse(json.data(), json.size());
  if (doc.HasParseError()) return Fail(rapidjson::GetParseError_En(doc.GetParseError()));
  if (!doc.IsObject()) return Fail("it is not an object");
  return {};
}

}  // namespace lv::probe
