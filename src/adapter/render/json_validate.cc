#include <fmt/format.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <map>

#include "adapter/render/json.h"
#include "adapter/render/json_schema.h"
#include "base/text.h"

namespace lv::render {
namespace {

// Iterative, so a deeply nested document cannot exhaust the stack; the check below descends only
// as deep as the schema does.
constexpr unsigned kFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
constexpr std::string_view kRoot = "the document";

std::string_view declared(JSONType t) {
  switch (t) {
    case JSONType::Object:
      return "an object";
    case JSONType::Array:
      return "an array";
    case JSONType::String:
      return "a string";
    case JSONType::Number:
      return "a number";
    case JSONType::Boolean:
      return "a boolean";
  }
  return "";
}

JSONType typeOf(const rapidjson::Value& v) {
  if (v.IsObject()) return JSONType::Object;
  if (v.IsArray()) return JSONType::Array;
  if (v.IsString()) return JSONType::String;
  if (v.IsNumber()) return JSONType::Number;
  return JSONType::Boolean;
}

std::string_view view(const rapidjson::Value& s) {
  return {s.GetString(), s.GetStringLength()};
}

class Checker {
 public:
  void Check(const rapidjson::Value& v, const SchemaNode& node, const std::string& path) {
    if (v.IsNull()) {
      if (!node.nullable) add(fmt::format("{} is null and the schema does not allow that", path));
      return;
    }
    if (typeOf(v) != node.type) {
      add(fmt::format("{} is {}, the schema declares {}", path, declared(typeOf(v)), declared(node.type)));
      return;
    }
    if (node.type == JSONType::Object) object(v, node, path);
    if (node.type == JSONType::Array) {
      for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
        Check(v[i], *node.item, fmt::format("{}[{}]", path, i));
    }
  }

  std::vector<std::string> Problems() && { return std::move(problems_); }

 private:
  void object(const rapidjson::Value& v, const SchemaNode& node, const std::string& path) {
    // Read as a map: a repeated name counts once, its last value standing.
    std::map<std::string_view, const rapidjson::Value*> members;
    for (const auto& m : v.GetObject()) members[view(m.name)] = &m.value;
    for (const auto& key : node.keys) {
      auto it = members.find(key.name);
      if (it == members.end()) {
        add(fmt::format("{} has no {}, which the schema declares", path, text::Quote(key.name)));
        continue;
      }
      Check(*it->second, *key.node,
            path == kRoot ? std::string(key.name) : fmt::format("{}.{}", path, key.name));
    }
    for (const auto& [name, value] : members) {
      bool known =
          std::any_of(node.keys.begin(), node.keys.end(), [&](const SchemaKey& k) { return k.name == name; });
      if (!known) {
        add(fmt::format(
            "{} carries {}, which the schema does not declare - a field nobody declared is a field "
            "nobody versioned",
            path, text::Quote(name)));
      }
    }
  }

  void add(std::string problem) { problems_.push_back(std::move(problem)); }

  std::vector<std::string> problems_;
};

// The reader's own words, as a clause: "invalid value at byte 12".
std::string parseReason(const rapidjson::ParseResult& r, std::size_t size) {
  std::string words = rapidjson::GetParseError_En(r.Code());
  if (!words.empty() && words.back() == '.') words.pop_back();
  if (!words.empty()) words[0] = static_cast<char>(text::ToLowerASCII(words.substr(0, 1))[0]);
  return fmt::format("{} at byte {}", words, std::min(r.Offset() + 1, size));
}

}  // namespace

Result<> ValidateDocument(std::string_view document) {
  rapidjson::Document doc;
  doc.Parse<kFlags>(document.data(), document.size());
  if (doc.HasParseError()) {
    return Fail(fmt::format("the document is not valid JSON: {}", parseReason(doc, document.size())));
  }
  Checker checker;
  checker.Check(doc, ReportSchema(), std::string(kRoot));
  std::vector<std::string> problems = std::move(checker).Problems();
  if (problems.empty()) return {};
  std::sort(problems.begin(), problems.end());
  std::vector<Error> errors;
  for (auto& p : problems) errors.emplace_back(std::move(p));
  return Fail(Error::Join(errors));
}

}  // namespace lv::render
