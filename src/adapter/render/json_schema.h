// The declared shape of the report document: what ValidateDocument holds a document to.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace lv::render {

enum class JSONType { kObject, kArray, kString, kNumber, kBoolean };

struct SchemaNode;

struct SchemaKey {
  std::string_view name;
  std::shared_ptr<const SchemaNode> node;
};

struct SchemaNode {
  JSONType type;
  bool nullable = false;
  std::vector<SchemaKey> keys;             // an object's declared keys
  std::shared_ptr<const SchemaNode> item;  // an array's items, never null themselves
};

// The root of the declared tree, built once.
const SchemaNode& ReportSchema();

}  // namespace lv::render
