#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "adapter/render/json.h"
#include "adapter/render/json_read.h"
#include "adapter/render/json_schema.h"
#include "base/text.h"
#include "core/jsontext/parse.h"

namespace lv::render {
namespace {

constexpr std::string_view kRoot = "the document";

std::string_view Declared(JSONType t) {
  switch (t) {
    case JSONType::kObject:
      return "an object";
    case JSONType::kArray:
      return "an array";
    case JSONType::kString:
      return "a string";
    case JSONType::kNumber:
      return "a number";
    case JSONType::kBoolean:
      return "a boolean";
  }
  return "";
}

JSONType TypeOf(const jsontext::Value& v) {
  switch (v.kind) {
    case jsontext::Kind::kObject:
      return JSONType::kObject;
    case jsontext::Kind::kArray:
      return JSONType::kArray;
    case jsontext::Kind::kString:
      return JSONType::kString;
    case jsontext::Kind::kNumber:
      return JSONType::kNumber;
    default:
      return JSONType::kBoolean;
  }
}

class Checker {
 public:
  void Check(const jsontext::Value& v, const SchemaNode& node, const std::string& path) {
    if (v.kind == jsontext::Kind::kNull) {
      if (!node.nullable) Add(fmt::format("{} is null and the schema does not allow that", path));
      return;
    }
    if (TypeOf(v) != node.type) {
      Add(fmt::format("{} is {}, the schema declares {}", path, Declared(TypeOf(v)), Declared(node.type)));
      return;
    }
    if (node.type == JSONType::kObject) Object(v, node, path);
    if (node.type == JSONType::kArray) {
      for (std::size_t i = 0; i < v.items.size(); ++i)
        Check(v.items[i], *node.item, fmt::format("{}[{}]", path, i));
    }
  }

  std::vector<std::string> Problems() && { return std::move(problems_); }

 private:
  void Object(const jsontext::Value& v, const SchemaNode& node, const std::string& path) {
    // Read as a map: a repeated name counts once, its last value standing.
    std::map<std::string_view, const jsontext::Value*> members;
    for (const auto& m : v.members) members[m.name] = &m.value;
    for (const auto& key : node.keys) {
      auto it = members.find(key.name);
      if (it == members.end()) {
        Add(fmt::format("{} has no {}, which the schema declares", path, text::Quote(key.name)));
        continue;
      }
      Check(*it->second, *key.node,
            path == kRoot ? std::string(key.name) : fmt::format("{}.{}", path, key.name));
    }
    for (const auto& [name, value] : members) {
      bool known =
          std::any_of(node.keys.begin(), node.keys.end(), [&](const SchemaKey& k) { return k.name == name; });
      if (!known) {
        Add(fmt::format(
            "{} carries {}, which the schema does not declare - a field nobody declared is a field nobody versioned",
            path, text::Quote(name)));
      }
    }
  }

  void Add(std::string problem) { problems_.push_back(std::move(problem)); }

  std::vector<std::string> problems_;
};

}  // namespace

Result<> ValidateDocument(std::string_view document) {
  auto doc = jsontext::Parse(document);
  if (!doc) return Fail(fmt::format("the document is not valid JSON: {}", doc.error().Text()));
  return ValidateValue(doc->value);
}

Result<> ValidateValue(const jsontext::Value& doc) {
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
