/*
 * Writes a report as its JSON document by walking the field tables. Object opens an object, and
 * Members visits each field of the record's table in order: a Derived key is written from its text
 * function, a key whose guard fails is written as null, and any other key goes through the Put
 * overload chosen by the member's type. Nested records, optional records and lists of records go
 * back through Members, so the key order and every null come from the tables alone. Encode sizes
 * the buffer first and ends the document with a newline.
 */
#include <fmt/format.h>

#include <chrono>

#include "adapter/render/json.h"
#include "adapter/render/json_fields.h"
#include "adapter/render/json_out.h"
#include "core/display/clock.h"

namespace lv::render {
namespace {

using fields::Record;

// RFC 3339 in UTC with the fraction of a second, up to nine digits without trailing zeros.
std::string StartedAt(report::Instant t) {
  using namespace std::chrono;
  // For 09:05:00.12, whole is 09:05:00 and ns is 120000000. The nine-digit text 120000000 loses
  // its trailing zeros to become 12, which goes in before the final Z, giving 09:05:00.12Z.
  auto whole = floor<seconds>(t);
  std::string out = display::Timestamp(whole);
  auto ns = duration_cast<nanoseconds>(t - whole).count();
  // Returning here keeps find_last_not_of from meeting an all-zero string; with ns above zero it
  // always finds a digit to stop at.
  if (ns == 0) return out;
  std::string digits = fmt::format("{:09}", ns);
  digits.erase(digits.find_last_not_of('0') + 1);
  out.insert(out.size() - 1, "." + digits);
  return out;
}

// Declared ahead because the record overloads of Put call Members, and Members calls Put.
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
// bool is kept out so it reaches its own overload and is written as true or false, not as a
// number.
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
// A certificate date: RFC 3339 in UTC, whole seconds.
void Put(JSONOut& o, std::string_view key, report::CertificateTime t, bool) {
  o.Text(key, display::Timestamp(t));
}
void Put(JSONOut& o, std::string_view key, report::Instant t, bool) {
  o.Text(key, StartedAt(t));
}
// A length of time, in whole milliseconds.
void Put(JSONOut& o, std::string_view key, std::chrono::nanoseconds d, bool) {
  // Rounds half up: 2500 microseconds are written as 3, and 2499999 nanoseconds as 2.
  o.Int(key, display::RoundedMillis(d));
}
void Put(JSONOut& o, std::string_view key, exitcode::Code c, bool) {
  o.Int(key, c.Int());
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
void Put(JSONOut& o, std::string_view key, const T& record, bool) {
  o.BeginObject(key);
  Members(o, record);
  o.Writer().EndObject();
}
template <Record T>
void Put(JSONOut& o, std::string_view key, const std::optional<T>& record, bool) {
  if (record) {
    Put(o, key, *record, false);
  } else {
    o.Null(key);
  }
}
template <Record T>
void Put(JSONOut& o, std::string_view key, const std::vector<T>& records, bool) {
  o.BeginArray(key);
  for (const auto& r : records) Object(o, r);
  o.Writer().EndArray();
}
template <Record T>
void Put(JSONOut& o, std::string_view key, const report::OptionalList<T>& records, bool empty_is_null) {
  static const std::vector<T> kNone;
  // An absent list is null only when the field says so; otherwise it is written through kNone as
  // [].
  if (!records && empty_is_null) {
    o.Null(key);
  } else {
    Put(o, key, records ? *records : kNone, false);
  }
}

template <Record T>
void Members(JSONOut& o, const T& record) {
  fields::ForEachField<T>([&](const auto& f) {
    // A Derived key has no member, so this branch is settled at compile time; a failing guard
    // writes null without reading the member.
    if constexpr (!fields::Held<std::remove_cvref_t<decltype(f)>>) {
      o.Text(f.name, f.text(record));
    } else if (!f.Shown(record)) {
      o.Null(f.name);
    } else {
      Put(o, f.name, record.*f.member, f.empty_is_null);
    }
  });
}

}  // namespace

Result<std::string> Encode(const report::Report& r) {
  // About a kilobyte per finding; growing a large document by doubling would copy it again and again.
  std::size_t findings = 0;
  // Layers with no findings add nothing; for 10 findings, 4096 + 10240 = 14336 bytes are reserved.
  for (const auto& l : r.layers) findings += l.findings ? l.findings->size() : 0;
  std::string out;
  out.reserve(4096 + 1024 * findings);
  JSONOut o(out);
  Object(o, r);
  // The document ends with exactly one newline, after the closing brace.
  out += '\n';
  return out;
}

}  // namespace lv::render
