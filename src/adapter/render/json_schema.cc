#include "adapter/render/json_schema.h"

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
Node Str() {
  return Leaf(JSONType::kString, false);
}
Node StrOrNull() {
  return Leaf(JSONType::kString, true);
}
Node Num() {
  return Leaf(JSONType::kNumber, false);
}
Node Boolean() {
  return Leaf(JSONType::kBoolean, false);
}
Node BoolOrNull() {
  return Leaf(JSONType::kBoolean, true);
}
Node Object(Keys keys, bool nullable = false) {
  return std::make_shared<const SchemaNode>(SchemaNode{JSONType::kObject, nullable, std::move(keys), {}});
}
Node ObjectOrNull(Keys keys) {
  return Object(std::move(keys), true);
}
Node List(Node item, bool nullable = false) {
  return std::make_shared<const SchemaNode>(SchemaNode{JSONType::kArray, nullable, {}, std::move(item)});
}
Node ListOrNull(Node item) {
  return List(std::move(item), true);
}

template <fields::Record T>
Keys KeysOf();

// The node a member of type M is declared as.
template <class M>
Node NodeOf(bool nullable) {
  if constexpr (std::is_same_v<M, std::string> || fields::WordLike<M> ||
                std::is_same_v<M, report::CertificateTime>) {
    return Leaf(JSONType::kString, nullable);
  } else if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, std::optional<bool>> ||
                       std::is_same_v<M, report::Tristate>) {
    return Leaf(JSONType::kBoolean, nullable);
  } else if constexpr (std::integral<M>) {
    return Leaf(JSONType::kNumber, nullable);
  } else if constexpr (fields::Record<M>) {
    return Object(KeysOf<M>(), nullable);
  } else if constexpr (fields::IsOptional<M>::value) {
    return NodeOf<typename M::value_type>(nullable);
  } else {
    static_assert(fields::IsVector<M>::value, "a member of a type the document has no form for");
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

Node Finding() {
  Keys keys{{"kind", Str()}, {"summary", Str()}, {"source", Str()}};
  fields::ForEachBody([&](const auto& body) {
    using Body = typename std::remove_cvref_t<decltype(body)>::Type;
    keys.push_back({body.name, ObjectOrNull(KeysOf<Body>())});
  });
  return Object(std::move(keys));
}

Node Report() {
  Node layer = Object({{"id", Str()},
                       {"name", Str()},
                       {"status", Str()},
                       {"reason", StrOrNull()},
                       {"detail", StrOrNull()},
                       {"findings", ListOrNull(Finding())}});
  Node note = Object({{"kind", Str()},
                      {"layer", StrOrNull()},
                      {"field", StrOrNull()},
                      {"reason", StrOrNull()},
                      {"detail", Str()}});
  Node platform = Object({{"os", Str()}, {"arch", Str()}, {"container", BoolOrNull()}});
  return Object(
      {{"schema_version", Str()},
       {"tool", Object({{"name", Str()}, {"version", Str()}})},
       {"run", Object({{"started_at", Str()},
                       {"duration_ms", Num()},
                       {"target", Str()},
                       {"privilege_level", Str()},
                       {"platform", platform},
                       {"redacted", Boolean()},
                       {"budget_exceeded", Boolean()}})},
       {"verdict",
        Object({{"status", Str()}, {"sentence", Str()}, {"layer", StrOrNull()}, {"exit_code", Num()}})},
       {"layers", List(layer)},
       {"notes", List(note)}});
}

}  // namespace

const SchemaNode& ReportSchema() {
  static const Node kRoot = Report();
  return *kRoot;
}

}  // namespace lv::render
