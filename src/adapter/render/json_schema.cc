/*
 * Builds the schema tree for the report document from the same field declarations that ReadRecord
 * uses. KeysOf pairs each field's name with the node that NodeOf derives from the member's C++
 * type, recursing through nested records, optionals and vectors. ReportSchema builds the tree
 * once, in a function-local static, and hands out a reference to it.
 */
#include "adapter/render/json_schema.h"

#include <chrono>
#include <optional>
#include <string>
#include <type_traits>

#include "adapter/render/json_fields.h"

namespace lv::render {
namespace {

using Node = std::shared_ptr<const SchemaNode>;
using Keys = std::vector<SchemaKey>;

Node Leaf(JSONType t, bool nullable) {
  return std::make_shared<const SchemaNode>(SchemaNode{t, nullable, {}, {}});
}
Node Object(Keys keys, bool nullable = false) {
  return std::make_shared<const SchemaNode>(SchemaNode{JSONType::kObject, nullable, std::move(keys), {}});
}
Node List(Node item, bool nullable = false) {
  return std::make_shared<const SchemaNode>(SchemaNode{JSONType::kArray, nullable, {}, std::move(item)});
}

template <fields::Record T>
Keys KeysOf();

// The node a member of type M is declared as.
template <class M>
Node NodeOf(bool nullable) {
  if constexpr (std::is_same_v<M, std::string> || fields::WordLike<M> ||
                std::is_same_v<M, report::CertificateTime> || std::is_same_v<M, report::Instant>) {
    return Leaf(JSONType::kString, nullable);
  } else if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, std::optional<bool>> ||
                       std::is_same_v<M, report::Tristate>) {
    return Leaf(JSONType::kBoolean, nullable);
  } else if constexpr (std::integral<M> || std::is_same_v<M, std::chrono::nanoseconds> ||
                       std::is_same_v<M, exitcode::Code>) {
    return Leaf(JSONType::kNumber, nullable);
  } else if constexpr (fields::Record<M>) {
    return Object(KeysOf<M>(), nullable);
  } else if constexpr (fields::IsOptional<M>::value) {
    // An optional takes its value type's node. Nullability comes from the field's Nullable(), not
    // from the optional itself.
    return NodeOf<typename M::value_type>(nullable);
  } else {
    static_assert(fields::IsVector<M>::value, "a member of a type the document has no form for");
    // List items are always declared non-nullable, and nullable applies only to the list. Any
    // other member type fails the static_assert at compile time.
    return List(NodeOf<typename M::value_type>(false), nullable);
  }
}

template <fields::Record T>
Keys KeysOf() {
  Keys keys;
  fields::ForEachField<T>([&](const auto& f) {
    using Member = typename std::remove_cvref_t<decltype(f)>::Member;
    keys.push_back({f.name, NodeOf<Member>(f.Nullable())});
  });
  return keys;
}

}  // namespace

const SchemaNode& ReportSchema() {
  // Built on the first call. Function-local static initialisation runs once even when called from
  // several threads.
  static const Node kRoot = Object(KeysOf<report::Report>());
  return *kRoot;
}

}  // namespace lv::render
