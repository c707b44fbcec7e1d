/*
 * Writes report records as JSON by walking each record type's field table from
 * fields::ForEachField and picking a Put overload by the member's type. Members writes one key per
 * field in table order, and Object wraps those keys in braces. The Put overloads for optional
 * records, record vectors and optional lists recurse back into Members, so nested records are
 * written the same way. WriteFinding writes the common keys, then one key per body.
 */
#include "adapter/render/json_bodies.h"

#include "adapter/render/json_fields.h"

namespace lv::render {
namespace {

using fields::Record;

// Declared ahead because Object and the record Put overloads call it before its definition, and it
// calls them in turn.
template <Record T>
void Members(JSONOut& o, const T& record);

template <Record T>
void Object(JSONOut& o, const T& record) {
  o.Writer().BeginObject();
  Members(o, record);
  o.Writer().EndObject();
}

// One key and its value, by the member's type; empty_is_null as the field declares it.
void Put(JSONOut& o, std::string_view key, const std::string& text, bool empty_is_null) {
  if (empty_is_null) {
    o.TextOrNull(key, text);
  } else {
    o.Text(key, text);
  }
}
template <fields::WordLike W>
void Put(JSONOut& o, std::string_view key, const W& word, bool empty_is_null) {
  Put(o, key, word.String(), empty_is_null);
}
template <std::integral I>
requires(!std::same_as<I, bool>) void Put(JSONOut& o, std::string_view key, I n, bool) {
  o.Int(key, n);
}
void Put(JSONOut& o, std::string_view key, bool b, bool) {
  o.Bool(key, b);
}
void Put(JSONOut& o, std::string_view key, std::optional<bool> b, bool) {
  o.BoolOrNull(key, b);
}
void Put(JSONOut& o, std::string_view key, report::Tristate t, bool) {
  o.Tristate(key, t);
}
void Put(JSONOut& o, std::string_view key, report::CertificateTime t, bool) {
  o.Text(key, CertificateDate(t));
}
void Put(JSONOut& o, std::string_view key, const std::vector<std::string>& texts, bool) {
  o.Texts(key, texts);
}
void Put(JSONOut& o, std::string_view key, const report::OptionalList<std::string>& texts,
         bool empty_is_null) {
  if (empty_is_null) {
    o.TextsOrNull(key, texts);
  } else {
    o.Texts(key, texts);
  }
}
template <Record T>
void Put(JSONOut& o, std::string_view key, const std::optional<T>& record, bool) {
  // An absent record writes its key as null; a present one opens an object under the key, and the
  // writer closes it.
  if (!record) {
    o.Null(key);
    return;
  }
  o.BeginObject(key);
  Members(o, *record);
  o.Writer().EndObject();
}
template <Record T>
void Put(JSONOut& o, std::string_view key, const std::vector<T>& records, bool) {
  o.BeginArray(key);
  for (const auto& r : records) Object(o, r);
  o.Writer().EndArray();
}
template <Record T>
void Put(JSONOut& o, std::string_view key, const report::OptionalList<T>& records, bool empty_is_null) {
  // With no list, empty_is_null gives null. Otherwise the static empty vector is written, so an
  // absent list then gives [] just as an empty one does.
  static const std::vector<T> kNone;
  if (!records && empty_is_null) {
    o.Null(key);
  } else {
    Put(o, key, records ? *records : kNone, false);
  }
}

template <Record T>
void Members(JSONOut& o, const T& record) {
  fields::ForEachField<T>([&](const auto& f) {
    // A field whose shown test rejects the record still writes its key, as null, so records of one
    // type carry the same keys.
    if (f.shown && !f.shown(record)) {
      o.Null(f.name);
    } else {
      Put(o, f.name, record.*f.member, f.empty_is_null);
    }
  });
}

}  // namespace

void WriteFinding(JSONOut& o, const report::Finding& f) {
  o.Writer().BeginObject();
  o.Text("kind", f.kind.String());
  o.Text("summary", f.summary);
  o.Text("source", f.source.String());
  // Only the body the finding's kind names reaches the document; a stray body of another kind
  // is written as null like every other.
  fields::ForEachBody([&](const auto& body) {
    if (f.kind.String() == body.name) {
      Put(o, body.name, f.*body.member, true);
    } else {
      o.Null(body.name);
    }
  });
  o.Writer().EndObject();
}

}  // namespace lv::render
