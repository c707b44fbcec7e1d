/*
 * Finds members by name and writes a Value back out through jsonwrite::Writer. Compact and Indent
 * differ only in the Style they pass.
 */
#include "core/jsontext/value.h"

namespace lv::jsontext {

// Scans the members in order, so when a name repeats, the first one wins. A non-object has no
// members and gets null.
const Value* Value::Find(std::string_view name) const {
  for (const auto& m : members) {
    if (m.name == name) return &m.value;
  }
  return nullptr;
}

// Recurses through items and members in their stored order, repeats included. Booleans and numbers
// go out as their kept literal text, so a number keeps its original spelling.
void Write(jsonwrite::Writer& w, const Value& v) {
  switch (v.kind) {
    case Kind::kNull:
      w.Null();
      return;
    case Kind::kBoolean:
    case Kind::kNumber:
      w.Literal(v.text);
      return;
    case Kind::kString:
      w.String(v.text);
      return;
    case Kind::kArray:
      w.BeginArray();
      for (const auto& item : v.items) Write(w, item);
      w.EndArray();
      return;
    case Kind::kObject:
      w.BeginObject();
      for (const auto& m : v.members) {
        w.Key(m.name);
        Write(w, m.value);
      }
      w.EndObject();
      return;
  }
}

namespace {
// A fresh Writer over an empty string; html escaping stays off.
std::string Written(const Value& v, bool indent) {
  std::string out;
  jsonwrite::Writer w(out, jsonwrite::Style{.indent = indent});
  Write(w, v);
  return out;
}
}  // namespace

std::string Value::Compact() const {
  return Written(*this, false);
}
std::string Value::Indent() const {
  return Written(*this, true);
}

}  // namespace lv::jsontext
