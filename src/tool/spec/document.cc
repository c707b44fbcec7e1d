/*
 * Writes a tool's Outcome as one indented JSON document. A fixed header with the schema version,
 * program name and version, tool and evaluation time comes first, then notes, checks, data and
 * view, in that order. writeBlock picks a block's members by its kind, and optional turns empty
 * strings into null. sizeHint estimates the output length so Marshal can reserve the room once.
 */
#include "tool/spec/document.h"

#include "core/jsonwrite/writer.h"

namespace lv::spec {
namespace {

// An empty string is written as null, so an absent note or status never shows as "".
void optional(jsonwrite::Writer& w, std::string_view key, std::string_view s) {
  w.Key(key);
  if (s.empty()) {
    w.Null();
  } else {
    w.String(s);
  }
}

void writeBlock(jsonwrite::Writer& w, const Block& b) {
  w.BeginObject();
  w.Key("kind");
  w.String(b.Kind);
  w.Key("title");
  w.String(b.Title);
  // A fields block carries only its fields. Any other kind carries a body, and a code block
  // carries its language as well.
  if (b.Kind == kFields) {
    w.Key("fields");
    w.BeginArray();
    for (const auto& f : b.Fields) {
      w.BeginObject();
      w.Key("label");
      w.String(f.Label);
      w.Key("value");
      w.String(f.Value);
      optional(w, "note", f.Note);
      optional(w, "status", f.Status.String());
      w.EndObject();
    }
    w.EndArray();
  } else {
    if (b.Kind == kCode) {
      w.Key("language");
      w.String(b.Language);
    }
    w.Key("body");
    w.String(b.Body);
  }
  w.EndObject();
}

// About how long the text will be, rather more than less: the text is then written into one buffer
// instead of being copied each time it outgrows one. Room reserved and never written costs nothing.
std::size_t sizeHint(const jsontext::Value& v, std::size_t depth) {
  // Each value counts its text, 8 for punctuation and 2 per level of indentation; each member adds
  // its name and 4 more.
  std::size_t n = v.Text.size() + 8 + 2 * depth;
  for (const auto& m : v.Members) n += m.Name.size() + 4 + sizeHint(m.Value, depth + 1);
  for (const auto& i : v.Items) n += sizeHint(i, depth + 1);
  return n;
}

std::size_t sizeHint(const Outcome& o) {
  std::size_t n = 1024 + sizeHint(o.Data, 2);
  for (const auto& note : o.Notes) n += note.size() + 8;
  for (const auto& c : o.Checks) n += c.ID.size() + c.Summary.size() + 80;
  for (const auto& b : o.View) {
    n += b.Title.size() + b.Language.size() + b.Body.size() + 80;
    for (const auto& f : b.Fields) n += f.Label.size() + f.Value.size() + f.Note.size() + 120;
  }
  return n + n / 4;  // escapes
}

}  // namespace

std::string Marshal(std::string_view version, std::string_view evaluatedAt, std::string_view tool,
                    const Outcome& outcome) {
  std::string out;
  out.reserve(sizeHint(outcome));
  jsonwrite::Writer w(out, {.indent = true});
  w.BeginObject();
  w.Key("schema_version");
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
  w.String(evaluatedAt);
  w.Key("notes");
  w.BeginArray();
  for (const auto& n : outcome.Notes) w.String(n);
  w.EndArray();
  w.Key("checks");
  w.BeginArray();
  for (const auto& c : outcome.Checks) {
    w.BeginObject();
    w.Key("id");
    w.String(c.ID);
    w.Key("status");
    w.String(c.Status.String());
    w.Key("summary");
    w.String(c.Summary);
    w.EndObject();
  }
  w.EndArray();
  w.Key("data");
  jsontext::Write(w, outcome.Data);
  w.Key("view");
  w.BeginArray();
  for (const auto& b : outcome.View) writeBlock(w, b);
  w.EndArray();
  w.EndObject();
  // The document ends with a newline after the closing brace.
  out += '\n';
  return out;
}

}  // namespace lv::spec
