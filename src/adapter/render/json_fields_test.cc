// Walks the one description of the report document: every key it names, from the document down
// to the records inside the bodies, is written, declared by the schema and read back, each filled
// with a value of its own, so a key that one of the three left out, or read into the wrong place,
// shows here.
#include "adapter/render/json_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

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
    using Field = std::remove_cvref_t<decltype(f)>;
    if constexpr (fields::Held<Field>) record.*f.member = Sample<typename Field::Member>(f.name);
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
  } else if constexpr (std::is_same_v<M, report::Instant>) {
    return std::chrono::sys_days{2031y / 2 / 3} + std::chrono::microseconds(1500 + name.size());
  } else if constexpr (std::is_same_v<M, std::chrono::nanoseconds>) {
    return std::chrono::milliseconds(100 + name.size());
  } else if constexpr (std::is_same_v<M, exitcode::Code>) {
    return exitcode::Code(static_cast<int>(100 + name.size()));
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

// One finding of every kind, each with every body filled: only its own may reach the document.
std::vector<report::Finding> SampleFindings() {
  std::vector<report::Finding> out;
  fields::ForEachBody([&](const auto& body) {
    using Body = typename std::remove_cvref_t<decltype(body)>::Member::value_type;
    auto& f = out.emplace_back(SampleRecord<report::Finding>());
    f.kind = report::FindingKind(std::string(body.name));
    f.*body.member = SampleRecord<Body>();
  });
  return out;
}

// Every key of the document filled, the one layer a registered one, and its findings one of every
// kind.
report::Report SampleReport() {
  auto r = SampleRecord<report::Report>();
  r.layers.at(0).id = layer::All()[0];
  r.layers.at(0).findings = SampleFindings();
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

template <fields::Record T>
void ExpectDescribed(const T& record, const jsontext::Value& object, const SchemaNode& node,
                     const std::string& path);

// Descends into the records a member holds, each against its own written value and declared node.
template <class M>
void ExpectInside(const M& member, const jsontext::Value& value, const SchemaNode& node,
                  const std::string& path) {
  if constexpr (fields::Record<M>) {
    ExpectDescribed(member, value, node, path);
  } else if constexpr (fields::IsOptional<M>::value) {
    if (member) ExpectInside(*member, value, node, path);
  } else if constexpr (fields::IsVector<M>::value) {
    ASSERT_EQ(value.items.size(), member.size()) << path;
    ASSERT_NE(node.item, nullptr) << path;
    for (std::size_t i = 0; i < member.size(); ++i) {
      ExpectInside(member[i], value.items[i], *node.item, path + "[" + std::to_string(i) + "]");
    }
  }
}

// The written object and the declared node of a record hold the keys of its table, in its order,
// each declared as nullable as the table says, and null only where a guard hides its value; then
// the same for every record inside it.
template <fields::Record T>
void ExpectDescribed(const T& record, const jsontext::Value& object, const SchemaNode& node,
                     const std::string& path) {
  std::vector<std::string_view> named, written, declared;
  for (const auto& m : object.members) written.push_back(m.name);
  for (const auto& k : node.keys) declared.push_back(k.name);
  fields::ForEachField<T>([&](const auto& f) {
    named.push_back(f.name);
    const std::string at = path + "." + std::string(f.name);
    const SchemaNode& key = Declared(node, f.name);
    EXPECT_EQ(key.nullable, f.Nullable()) << at;
    const jsontext::Value* value = object.Find(f.name);
    if (value == nullptr) return;
    const bool null = value->kind == jsontext::Kind::kNull;
    EXPECT_EQ(null, !f.Shown(record)) << at << " " << value->Compact();
    if constexpr (fields::Held<std::remove_cvref_t<decltype(f)>>) {
      if (!null) ExpectInside(record.*f.member, *value, key, at);
    }
  });
  EXPECT_EQ(written, named) << path;
  EXPECT_EQ(declared, named) << path;
}

TEST(BodyFields, BodiesAreTheFindingKindsInOrder) {
  std::vector<std::string_view> bodies, kinds;
  fields::ForEachBody([&](const auto& body) { bodies.push_back(body.name); });
  for (const auto& kind : report::AllFindingKinds()) kinds.push_back(kind.String());
  EXPECT_EQ(bodies, kinds);
}

TEST(ReportFields, EveryKeyIsWrittenDeclaredAndReadBack) {
  const report::Report sample = SampleReport();
  auto written = Encode(sample);
  ASSERT_TRUE(written.has_value()) << written.error().Text();
  auto doc = jsontext::Parse(*written);
  ASSERT_TRUE(doc.has_value()) << doc.error().Text();
  // The document holds to the schema: nothing written that is not declared, nothing declared
  // that is not written, every value of its declared type.
  auto shape = ValidateValue(doc->value);
  ASSERT_TRUE(shape.has_value()) << shape.error().Text();

  ExpectDescribed(sample, doc->value, ReportSchema(), "the document");
  // Every body reached the document in the finding of its kind, every value in it written as
  // itself, none hidden by a guard.
  const auto& findings = doc->value.Find("layers")->items.at(0).Find("findings")->items;
  std::size_t at = 0;
  fields::ForEachBody([&](const auto& body) {
    const jsontext::Value* object = findings.at(at++).Find(body.name);
    ASSERT_NE(object, nullptr) << body.name;
    EXPECT_EQ(object->kind, jsontext::Kind::kObject) << body.name;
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
