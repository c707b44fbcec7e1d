/*
 * Encodes and decodes the three kinds of line passed between parent and child: the request, the
 * child's line, and the lookup answer. Encoders build one JSON object through a Writer, writing
 * empty bytes and empty lists as null, and append a line feed. Decoders parse the line into a
 * Value and fetch each member through a Reader that remembers which names were asked for. Each
 * member is converted by a typed helper that yields nullopt when the member is absent or of the
 * wrong kind. The line is refused if any helper fails or if Reader::Complete finds a member that
 * was not asked for or that appears twice.
 */
#include "adapter/pac/wire.h"

#include <charconv>
#include <optional>
#include <set>

#include "adapter/pac/base64.h"
#include "core/jsontext/parse.h"
#include "core/jsonwrite/writer.h"

namespace lv::pac::wire {

namespace {

using jsontext::Kind;
using jsontext::Value;

// Empty bytes become null, never an empty Base64 string. ByteField refuses the empty string, so
// each byte value has exactly one encoding.
void Bytes(jsonwrite::Writer& w, std::string_view key, std::string_view bytes) {
  w.Key(key);
  if (bytes.empty()) {
    w.Null();
  } else {
    w.String(EncodeBase64(bytes));
  }
}

// Like Bytes, an empty list becomes null. TextList refuses an empty array in return.
void Texts(jsonwrite::Writer& w, std::string_view key, const std::vector<std::string>& list) {
  w.Key(key);
  if (list.empty()) {
    w.Null();
    return;
  }
  w.BeginArray();
  for (const auto& s : list) w.String(s);
  w.EndArray();
}

// One member: the key, then the value as its type writes it.
void Member(jsonwrite::Writer& w, std::string_view key, std::string_view text) {
  w.Key(key);
  w.String(text);
}
// A string literal converts to bool by a standard conversion, and that outranks the user-defined
// conversion to string_view. Without this deleted overload, Member(w, k, "x") would write true.
void Member(jsonwrite::Writer&, std::string_view, const char*) = delete;  // would be taken as a bool
void Member(jsonwrite::Writer& w, std::string_view key, bool b) {
  w.Key(key);
  w.Bool(b);
}
void Member(jsonwrite::Writer& w, std::string_view key, std::int64_t n) {
  w.Key(key);
  w.Int(n);
}
// This unsigned overload carries the ceiling. Having both 64-bit overloads makes a plain int
// argument ambiguous, which is why Encode wraps the protocol number.
void Member(jsonwrite::Writer& w, std::string_view key, std::uint64_t n) {
  w.Key(key);
  w.Uint(n);
}

// One object on a line of its own, its members written by `members`.
template <class Members>
std::string Line(Members&& members) {
  std::string out;
  jsonwrite::Writer w(out, {});
  w.BeginObject();
  members(w);
  w.EndObject();
  // Decoders expect the line without this line feed, so callers strip it first.
  out += '\n';
  return out;
}

// The members are written in a fixed order. ReadOutcome looks each one up by name, so the order is
// not required when reading.
void WriteOutcome(jsonwrite::Writer& w, const Record& o) {
  w.BeginObject();
  Member(w, "outcome", o.outcome);
  Bytes(w, "raw", o.raw);
  Bytes(w, "detail", o.detail);
  Member(w, "used_randomness", o.used_randomness);
  Member(w, "used_clock", o.used_clock);
  Texts(w, "unanswered", o.unanswered);
  Texts(w, "asked", o.asked);
  Member(w, "lookups_exhausted", o.lookups_exhausted);
  Member(w, "lookups_failed", o.lookups_failed);
  w.EndObject();
}

// Reads the members of one object by name, each at most once, and refuses any it does not know.
class Reader {
 public:
  // Only a reference is kept, so the Value must outlive the Reader.
  explicit Reader(const Value& v) : v_(v) {}

  // The value of a member, or null when it is absent.
  const Value* Get(std::string_view name) {
    // The name is recorded even when the member is absent. This lets optional members such as
    // now_unix_ns or failure count as known when Complete is checked.
    known_.insert(std::string(name));
    return v_.Find(name);
  }
  // Every member named was asked for, and none appears twice.
  bool Complete() const {
    std::set<std::string, std::less<>> seen;
    for (const auto& m : v_.members) {
      // A name not asked for fails at once. A repeated name fails on its second occurrence through
      // the seen set.
      if (!known_.contains(m.name) || !seen.insert(m.name).second) return false;
    }
    return true;
  }

 private:
  const Value& v_;
  std::set<std::string, std::less<>> known_;
};

template <class T>
std::optional<T> Integer(const Value* v) {
  // The number kind is checked first, then the whole text must parse as T. Text like "1.5" stops
  // early and is refused. "-1" read as std::uint64_t, or a value outside T's range, fails in
  // from_chars.
  if (v == nullptr || v->kind != Kind::kNumber) return std::nullopt;
  T n{};
  auto [end, ec] = std::from_chars(v->text.data(), v->text.data() + v->text.size(), n);
  if (ec != std::errc() || end != v->text.data() + v->text.size()) return std::nullopt;
  return n;
}

std::optional<bool> Boolean(const Value* v) {
  if (v == nullptr || v->kind != Kind::kBoolean) return std::nullopt;
  // The kind check has already passed, so the text is the literal of a boolean.
  return v->text == "true";
}

std::optional<std::string> Text(const Value* v) {
  if (v == nullptr || v->kind != Kind::kString) return std::nullopt;
  return v->text;
}

// A Base64 field; null is the empty list.
std::optional<std::string> ByteField(const Value* v) {
  // An absent member fails because every byte field is required. Null reads as no bytes. An empty
  // string, which the encoder never writes, is refused. Anything else goes to DecodeBase64, whose
  // empty result on malformed input ("!!" in the tests) fails the field.
  if (v == nullptr) return std::nullopt;
  if (v->kind == Kind::kNull) return std::string();
  if (v->kind != Kind::kString || v->text.empty()) return std::nullopt;
  return DecodeBase64(v->text);
}

std::optional<std::vector<std::string>> TextList(const Value* v) {
  if (v == nullptr) return std::nullopt;
  std::vector<std::string> out;
  if (v->kind == Kind::kNull) return out;
  // An empty array is refused, since the encoder writes null for it. A single non-string item such
  // as 1 refuses the whole list.
  if (v->kind != Kind::kArray || v->items.empty()) return std::nullopt;
  for (const auto& item : v->items) {
    if (item.kind != Kind::kString) return std::nullopt;
    out.push_back(item.text);
  }
  return out;
}

lv::Result<Value> Object(std::string_view line, std::string_view what) {
  auto parsed = jsontext::Parse(line);
  // Parse failures and non-object tops such as "null" or "[]" share one message naming what was
  // expected.
  if (!parsed || parsed->value.kind != Kind::kObject) return Fail("the line is not " + std::string(what));
  return std::move(parsed->value);
}

std::optional<Record> ReadOutcome(const Value& v) {
  if (v.kind != Kind::kObject) return std::nullopt;
  Reader r(v);
  auto outcome = Text(r.Get("outcome"));
  auto raw = ByteField(r.Get("raw"));
  auto detail = ByteField(r.Get("detail"));
  auto random = Boolean(r.Get("used_randomness"));
  auto clock = Boolean(r.Get("used_clock"));
  auto unanswered = TextList(r.Get("unanswered"));
  auto asked = TextList(r.Get("asked"));
  auto exhausted = Boolean(r.Get("lookups_exhausted"));
  auto failed = Boolean(r.Get("lookups_failed"));
  // All nine members are required, and Complete then refuses any extra or repeated name.
  if (!outcome || !raw || !detail || !random || !clock || !unanswered || !asked || !exhausted || !failed ||
      !r.Complete()) {
    return std::nullopt;
  }
  return Record{*outcome, *raw, *detail, *random, *clock, *unanswered, *asked, *exhausted, *failed};
}

}  // namespace

std::string Encode(const Request& q) {
  return Line([&](jsonwrite::Writer& w) {
    // The int is widened explicitly, because an int argument would be ambiguous between the bool,
    // signed and unsigned overloads.
    Member(w, "protocol", std::int64_t{q.protocol});
    Member(w, "program", q.program);
    Bytes(w, "source", q.source);
    Bytes(w, "url", q.url);
    Bytes(w, "host", q.host);
    Member(w, "budget_ns", q.budget_ns);
    Member(w, "ceiling", q.ceiling);
    Member(w, "max_source", q.max_source);
    Member(w, "max_stack", q.max_stack);
    Member(w, "max_lookups", q.max_lookups);
    Member(w, "max_answer", q.max_answer);
    Member(w, "max_directives", q.max_directives);
    Member(w, "resolver", q.resolver);
    Member(w, "clock", q.clock);
    // now_unix_ns appears only when clock is set, and DecodeRequest enforces that pairing in both
    // directions.
    if (q.clock) Member(w, "now_unix_ns", q.now_unix_ns);
  });
}

std::string Encode(const ChildLine& l) {
  return Line([&](jsonwrite::Writer& w) {
    // Only the member matching kind is written. The other fields of the ChildLine are ignored.
    switch (l.kind) {
      case LineKind::kLookup:
        Member(w, "lookup", l.lookup);
        break;
      case LineKind::kResult:
        w.Key("result");
        WriteOutcome(w, l.result);
        break;
      case LineKind::kRefused:
        Member(w, "refused", l.refused);
        break;
    }
  });
}

std::string Encode(const LookupAnswer& a) {
  return Line([&](jsonwrite::Writer& w) {
    Texts(w, "addresses", a.addresses);
    // failure is written only when set, so a line without it decodes to nullopt.
    if (a.failure) Member(w, "failure", *a.failure);
  });
}

lv::Result<Request> DecodeRequest(std::string_view line) {
  auto v = Object(line, "a request");
  if (!v) return Fail(v.error());
  Reader r(*v);
  Request q;
  auto protocol = Integer<int>(r.Get("protocol"));
  auto program = Text(r.Get("program"));
  auto source = ByteField(r.Get("source"));
  auto url = ByteField(r.Get("url"));
  auto host = ByteField(r.Get("host"));
  auto budget = Integer<std::int64_t>(r.Get("budget_ns"));
  auto ceiling = Integer<std::uint64_t>(r.Get("ceiling"));
  auto max_source = Integer<std::int64_t>(r.Get("max_source"));
  auto max_stack = Integer<std::int64_t>(r.Get("max_stack"));
  auto max_lookups = Integer<std::int64_t>(r.Get("max_lookups"));
  auto max_answer = Integer<std::int64_t>(r.Get("max_answer"));
  auto max_directives = Integer<std::int64_t>(r.Get("max_directives"));
  auto resolver = Boolean(r.Get("resolver"));
  auto clock = Boolean(r.Get("clock"));
  // The member is fetched raw so that it counts as known for Complete. It is converted only once
  // clock is known.
  const Value* now = r.Get("now_unix_ns");
  if (!protocol || !program || !source || !url || !host || !budget || !ceiling || !max_source || !max_stack ||
      !max_lookups || !max_answer || !max_directives || !resolver || !clock || !r.Complete()) {
    return Fail("the line is not a request");
  }
  // now_unix_ns starts at 0 and is filled in below only when clock is set.
  q = Request{*protocol,   *program,        *source,     *url,       *host,
              *budget,     *ceiling,        *max_source, *max_stack, *max_lookups,
              *max_answer, *max_directives, *resolver,   *clock,     0};
  // With clock set, now_unix_ns must be present and an integer. With clock unset, its mere
  // presence refuses the line.
  if (q.clock) {
    auto n = Integer<std::int64_t>(now);
    if (!n) return Fail("the line is not a request");
    q.now_unix_ns = *n;
  } else if (now != nullptr) {
    return Fail("the line is not a request");
  }
  // The signed limits must not be negative. The unsigned ceiling cannot be, because from_chars
  // refuses a minus sign for it.
  if (q.budget_ns < 0 || q.max_source < 0 || q.max_stack < 0 || q.max_lookups < 0 || q.max_answer < 0 ||
      q.max_directives < 0) {
    return Fail("the line is not a request");
  }
  return q;
}

lv::Result<ChildLine> DecodeChildLine(std::string_view line) {
  auto v = Object(line, "a line of the child");
  if (!v) return Fail(v.error());
  // A child line carries exactly one member. {} and {"lookup":"a","refused":"b"} are both refused
  // here.
  if (v->members.size() != 1) return Fail("the line is not a line of the child");
  const auto& m = v->members.front();
  ChildLine l;
  // lookup and refused need string values. result may be any value here, and ReadOutcome then
  // demands a complete object.
  if (m.name == "lookup" && m.value.kind == Kind::kString) {
    l.kind = LineKind::kLookup;
    l.lookup = m.value.text;
  } else if (m.name == "refused" && m.value.kind == Kind::kString) {
    l.kind = LineKind::kRefused;
    l.refused = m.value.text;
  } else if (m.name == "result") {
    auto o = ReadOutcome(m.value);
    if (!o) return Fail("the line is not a line of the child");
    l.kind = LineKind::kResult;
    l.result = std::move(*o);
  } else {
    return Fail("the line is not a line of the child");
  }
  return l;
}

lv::Result<LookupAnswer> DecodeLookupAnswer(std::string_view line) {
  auto v = Object(line, "a lookup answer");
  if (!v) return Fail(v.error());
  Reader r(*v);
  auto addresses = TextList(r.Get("addresses"));
  const Value* failure = r.Get("failure");
  // addresses is required, while failure is optional, but both are fetched before Complete so
  // neither counts as unknown.
  if (!addresses || !r.Complete()) return Fail("the line is not a lookup answer");
  LookupAnswer a{*addresses, std::nullopt};
  if (failure != nullptr) {
    auto f = Text(failure);
    // A failure that is present must be a non-empty string, so nullopt is the only way to say the
    // lookup did not fail.
    if (!f || f->empty()) return Fail("the line is not a lookup answer");
    a.failure = *f;
  }
  return a;
}

}  // namespace lv::pac::wire
