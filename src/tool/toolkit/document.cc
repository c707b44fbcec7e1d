/*
 * Turns an Outcome into the tool document's JSON text through a jsonwrite::Writer writing into one
 * string. Marshal sets the top-level keys in a fixed order, hands the data record to
 * jsontext::Write as it stands and each view block to WriteBlock. SizeHint only sizes the buffer
 * beforehand and never affects the text.
 */
#include "tool/toolkit/document.h"

#include "core/jsonwrite/writer.h"

namespace lv::toolkit {
namespace {

// An empty string is written as null, so a field's note, or its status when it is not judged,
// comes out null.
void Optional(jsonwrite::Writer& w, std::string_view key, std::string_view s) {
  w.Key(key);
  if (s.empty()) {
    w.Null();
  } else {
    w.String(s);
  }
}

void WriteBlock(jsonwrite::Writer& w, const Block& b) {
  w.BeginObject();
  w.Key("kind");
  w.String(b.kind);
  w.Key("title");
  w.String(b.title);
  // A fields block carries no language or body; every other kind gets a body, and only a code
  // block adds language, written even when empty.
  if (b.kind == kFields) {
    w.Key("fields");
    w.BeginArray();
    for (const auto& f : b.fields) {
      w.BeginObject();
      w.Key("label");
      w.String(f.label);
      w.Key("value");
      w.String(f.value);
      Optional(w, "note", f.note);
      Optional(w, "status", f.status.String());
      w.EndObject();
    }
    w.EndArray();
  } else {
    if (b.kind == kCode) {
      w.Key("language");
      w.String(b.language);
    }
    w.Key("body");
    w.String(b.body);
  }
  w.EndObject();
}

// About how long the text will be, rather more than less: the text is then written into one buffer
// instead of being copied each time it outgrows one. Room reserved and never written costs nothing.
std::size_t SizeHint(const jsontext::Value& v, std::size_t depth) {
  // For a string "pem" at depth 2 this is 3 + 8 + 2 × 2 = 15; each object member adds its name's
  // length plus 4 on top of its value's own count one level deeper.
  std::size_t n = v.text.size() + 8 + 2 * depth;
  for (const auto& m : v.members) n += m.name.size() + 4 + SizeHint(m.value, depth + 1);
  for (const auto& i : v.items) n += SizeHint(i, depth + 1);
  return n;
}

std::size_t SizeHint(const Outcome& o) {
  std::size_t n = 1024 + SizeHint(o.data, 2);
  for (const auto& note : o.notes) n += note.size() + 8;
  for (const auto& c : o.checks) n += c.id.size() + c.summary.size() + 80;
  for (const auto& b : o.view) {
    n += b.title.size() + b.language.size() + b.body.size() + 80;
    for (const auto& f : b.fields) n += f.label.size() + f.value.size() + f.note.size() + 120;
  }
  // A quarter more for escaped characters: a count of 2000 becomes 2500.
  return n + n / 4;  // escapes
}

}  // namespace

std::string Marshal(std::string_view version, std::string_view evaluated_at, std::string_view tool,
                    const Outcome& outcome) {
  std::string out;
  out.reserve(SizeHint(outcome));
  jsonwrite::Writer w(out, {.indent = true});
  w.BeginObject();
  w.Key("schema_version");
  // The version written is always this constant, never one the caller passes.
  w.String(kSchemaVersion);
  w.Key("program");
  w.BeginObject();
  w.Key("name");
  w.String("linkvetter");
  w.Key("version");
  w.String(version);
  w.EndObject();
  w.Key("tool");
  w.String(tool);
  w.Key("evaluated_at");
  w.String(evaluated_at);
  w.Key("notes");
  w.BeginArray();
  for (const auto& n : outcome.notes) w.String(n);
  w.EndArray();
  w.Key("checks");
  w.BeginArray();
  for (const auto& c : outcome.checks) {
    w.BeginObject();
    w.Key("id");
    w.String(c.id);
    w.Key("status");
    w.String(c.status.String());
    w.Key("summary");
    w.String(c.summary);
    w.EndObject();
  }
  w.EndArray();
  w.Key("data");
  jsontext::Write(w, outcome.data);
  w.Key("view");
  w.BeginArray();
  for (const auto& b : outcome.view) WriteBlock(w, b);
  w.EndArray();
  w.EndObject();
  // The trailing line feed is appended after the closing brace, outside the writer.
  out += '\n';
  return out;
}

}  // namespace lv::toolkit
