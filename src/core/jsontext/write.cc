#include "core/jsontext/value.h"

namespace lv::jsontext {

const Value* Value::Find(std::string_view name) const {
  for (const auto& m : Members) {
    if (m.Name == name) return &m.Value;
  }
  return nullptr;
}

void Write(jsonwrite::Writer& w, const Value& v) {
  switch (v.Kind) {
    case Kind::Null:
      w.Null();
      return;
    case Kind::Boolean:
    case Kind::Number:
      w.Literal(v.Text);
      return;
    case Kind::String:
      w.String(v.Text);
      return;
    case Kind::Array:
      w.BeginArray();
      for (const auto& item : v.Items) Write(w, item);
      w.EndArray();
      return;
    case Kind::Object:
      w.BeginObject();
      for (const auto& m : v.Members) {
        w.Key(m.Name);
        Write(w, m.Value);
      }
      w.EndObject();
      return;
  }
}

namespace {
std::string written(const Value& v, bool indent) {
  std::string out;
  jsonwrite::Writer w(out, jsonwrite::Style{.indent = indent});
  Write(w, v);
  return out;
}
}  // namespace

std::string Value::Compact() const {
  return written(*this, false);
}
std::string Value::Indent() const {
  return written(*this, true);
}

}  // namespace lv::jsontext
