// Walks the one description of the finding bodies: every key it names is written, declared by the
// schema and read back, each filled with a value of its own, so a key that one of the three left
// out, or read into the wrong place, shows here.
#include "adapter/render/json_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "adapter/render/json.h"
#include "adapter/render/json_read.h"
#include "adapter/render/json_schema.h"
#include "core/jsontext/parse.h"

namespace lv::render {
namespace {

using namespace std::chrono_literals;

template <class M>
M Sample(std::string_view name);

template <fields::Record T>
T SampleRecord() {
  T record{};
  fields::ForEachField<T>([&](const auto& f) {
    using Member = typename std::remove_cvref_t<decltype(f)>::Member;
    record.*f.member = Sample<Member>(f.name);
  });
  return record;
}

// A value other than the member's default and other than its neighbours', which every guard
// lets through: texts name their key, flags are true, lists and records are present.
template <class M>
M Sample(std::string_view name) {
  if constexpr (std::is_same_v<M, std::string>) {
    return "sample " + std::string(name);
  } else if constexpr (fields::WordLike<M>) {
    return M("sample_" + std::string(name));
  } else if constexpr (std::is_same_v<M, report::CertificateTime>) {
    return std::chrono::sys_days{2031y / 2 / 3} + std::chrono::seconds(name.size());
  } else if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, std::optional<bool>>) {
    return true;
  } else if constexpr (std::is_same_v<M, report::Tristate>) {
    return report::kTristateYes;
  } else if constexpr (std::integral<M>) {
    return static_cast<M>(100 + name.size());
  } else if constexpr (fields::Record<M>) {
    return SampleRecord<M>();
  } else if constexpr (fields::IsOptional<M>::value) {
    return Sample<typename M::value_type>(name);
  } else {
    return M{Sample<typename M::value_type>(name)};
  }
}

// One finding of every kind, each with its body filled.
std::vector<report::Finding> SampleFindings() {
  std::vector<report::Finding> out;
  fields::ForEachBody([&](const auto& body) {
    using Body = typename std::remove_cvref_t<decltype(body)>::Type;
    auto& f = out.emplace_back(report::Finding{.kind = report::FindingKind(std::string(body.name))});
    f.*body.member = SampleRecord<Body>();
  });
  return out;
}

report::Report SampleReport() {
  report::Report r;
  r.layers.push_back({.id = layer::All()[0], .status = status::kPass, .findings = SampleFindings()});
  return r;
}

const SchemaNode& Declared(const SchemaNode& object, std::string_view key) {
  auto it = std::ranges::find(object.keys, key, &SchemaKey::name);
  EXPECT_NE(it, object.keys.end()) << key;
  return it == object.keys.end() ? object : *it->node;
}

bool HoldsNull(const jsontext::Value& v) {
  return v.kind == jsontext::Kind::kNull || std::ranges::any_of(v.items, HoldsNull) ||
         std::ranges::any_of(v.members, [](const auto& m) { return HoldsNull(m.value); });
}

TEST(BodyFields, BodiesAreTheFindingKindsInOrder) {
  std::vector<std::string_view> bodies, kinds;
  fields::ForEachBody([&](const auto& body) { bodies.push_back(body.name); });
  for (const auto& kind : report::AllFindingKinds()) kinds.push_back(kind.String());
  EXPECT_EQ(bodies, kinds);
}

TEST(BodyFields, EveryKeyIsWrittenDeclaredAndReadBack) {
  auto written = Encode(SampleReport());
  ASSERT_TRUE(written.has_value()) << written.error().Text();
  auto doc = jsontext::Parse(*written);
  ASSERT_TRUE(doc.has_value()) << doc.error().Text();
  // The document holds to the schema: nothing written that is not declared, nothing declared
  // that is not written, every value of its declared type.
  auto shape = ValidateValue(doc->value);
  ASSERT_TRUE(shape.has_value()) << shape.error().Text();

  const SchemaNode* layer = Declared(ReportSchema(), "layers").item.get();
  ASSERT_NE(layer, nullptr);
  const SchemaNode* finding = Declared(*layer, "findings").item.get();
  ASSERT_NE(finding, nullptr);
  const auto& findings = doc->value.Find("layers")->items.at(0).Find("findings")->items;
  std::size_t at = 0;
  fields::ForEachBody([&](const auto& body) {
    using Body = typename std::remove_cvref_t<decltype(body)>::Type;
    const jsontext::Value* object = findings.at(at++).Find(body.name);
    ASSERT_NE(object, nullptr) << body.name;
    const SchemaNode& node = Declared(*finding, body.name);
    std::vector<std::string_view> named, keys, declared;
    fields::ForEachField<Body>([&](const auto& f) {
      named.push_back(f.name);
      EXPECT_EQ(Declared(node, f.name).nullable, f.Nullable()) << body.name << "." << f.name;
    });
    for (const auto& m : object->members) keys.push_back(m.name);
    for (const auto& k : node.keys) declared.push_back(k.name);
    EXPECT_EQ(keys, named) << body.name;
    EXPECT_EQ(declared, named) << body.name;
    // Every value was written as itself, none hidden by a guard.
    EXPECT_FALSE(HoldsNull(*object)) << object->Compact();
  });

  // Read back, the report writes the same document: every sample reached its member and came
  // back, since a member left at its default would write otherwise.
  ReadReport read = ReportFrom(doc->value);
  EXPECT_TRUE(read.wrong_kinds.empty()) << read.wrong_kinds.front();
  EXPECT_TRUE(read.bad_values.empty()) << read.bad_values.front();
  EXPECT_EQ(Encode(read.report).value_or(""), *written);
}

}  // namespace
}  // namespace lv::render
