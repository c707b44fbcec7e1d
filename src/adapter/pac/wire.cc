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

void Bytes(jsonwrite::Writer& w, std::string_view key, std::string_view bytes) {
  w.Key(key);
  if (bytes.empty()) {
    w.Null();
  } else {
    w.String(EncodeBase64(bytes));
  }
}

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
void Member(jsonwrite::Writer&, std::string_view, const char*) = delete;  // would be taken as a bool
void Member(jsonwrite::Writer& w, std::string_view key, bool b) {
  w.Key(key);
  w.Bool(b);
}
void Member(jsonwrite::Writer& w, std::string_view key, std::int64_t n) {
  w.Key(key);
  w.Int(n);
}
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
  out += '\n';
  return out;
}

void WriteOutcome(jsonwrite::Writer& w, const Record& o) {
  w.BeginObject();
  Member(w, "outcome", o.Outcome);
  Bytes(w, "raw", o.Raw);
  Bytes(w, "detail", o.Detail);
  Member(w, "used_randomness", o.UsedRandomness);
  Member(w, "used_clock", o.UsedClock);
  Texts(w, "unanswered", o.Unanswered);
  Texts(w, "asked", o.Asked);
  Member(w, "lookups_exhausted", o.LookupsExhausted);
  Member(w, "lookups_failed", o.LookupsFailed);
  w.EndObject();
}

// Reads the members of one object by name, each at most once, and refuses any it does not know.
class Reader {
 public:
  explicit Reader(const Value& v) : v_(v) {}

  // The value of a member, or null when it is absent.
  const Value* Get(std::string_view name) {
    known_.insert(std::string(name));
    return v_.Find(name);
  }
  // Every member named was asked for, and none appears twice.
  bool Complete() const {
    std::set<std::string, std::less<>> seen;
    for (const auto& m : v_.Members) {
      if (!known_.contains(m.Name) || !seen.insert(m.Name).second) return false;
    }
    return true;
  }

 private:
  const Value& v_;
  std::set<std::string, std::less<>> known_;
};

template <class T>
std::optional<T> Integer(const Value* v) {
  if (v == nullptr || v->Kind != Kind::Number) return std::nullopt;
  T n{};
  auto [end, ec] = std::from_chars(v->Text.data(), v->Text.data() + v->Text.size(), n);
  if (ec != std::errc() || end != v->Text.data() + v->Text.size()) return std::nullopt;
  return n;
}

std::optional<bool> Boolean(const Value* v) {
  if (v == nullptr || v->Kind != Kind::Boolean) return std::nullopt;
  return v->Text == "true";
}

std::optional<std::string> Text(const Value* v) {
  if (v == nullptr || v->Kind != Kind::String) return std::nullopt;
  return v->Text;
}

// A Base64 field; null is the empty list.
std::optional<std::string> ByteField(const Value* v) {
  if (v == nullptr) return std::nullopt;
  if (v->Kind == Kind::Null) return std::string();
  if (v->Kind != Kind::String || v->Text.empty()) return std::nullopt;
  return DecodeBase64(v->Text);
}

std::optional<std::vector<std::string>> TextList(const Value* v) {
  if (v == nullptr) return std::nullopt;
  std::vector<std::string> out;
  if (v->Kind == Kind::Null) return out;
  if (v->Kind != Kind::Array || v->Items.empty()) return std::nullopt;
  for (const auto& item : v->Items) {
    if (item.Kind != Kind::String) return std::nullopt;
    out.push_back(item.Text);
  }
  return out;
}

lv::Result<Value> Object(std::string_view line, std::string_view what) {
  auto parsed = jsontext::Parse(line);
  if (!parsed || parsed->Value.Kind != Kind::Object) return Fail("the line is not " + std::string(what));
  return std::move(parsed->Value);
}

std::optional<Record> ReadOutcome(const Value& v) {
  if (v.Kind != Kind::Object) return std::nullopt;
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
  if (!outcome || !raw || !detail || !random || !clock || !unanswered || !asked || !exhausted || !failed ||
      !r.Complete()) {
    return std::nullopt;
  }
  return Record{*outcome, *raw, *detail, *random, *clock, *unanswered, *asked, *exhausted, *failed};
}

}  // namespace

std::string Encode(const Request& q) {
  return Line([&](jsonwrite::Writer& w) {
    Member(w, "protocol", std::int64_t{q.Protocol});
    Member(w, "program", q.Program);
    Bytes(w, "source", q.Source);
    Bytes(w, "url", q.URL);
    Bytes(w, "host", q.Host);
    Member(w, "budget_ns", q.BudgetNs);
    Member(w, "ceiling", q.Ceiling);
    Member(w, "max_source", q.MaxSource);
    Member(w, "max_stack", q.MaxStack);
    Member(w, "max_lookups", q.MaxLookups);
    Member(w, "max_answer", q.MaxAnswer);
    Member(w, "max_directives", q.MaxDirectives);
    Member(w, "resolver", q.Resolver);
    Member(w, "clock", q.Clock);
    if (q.Clock) Member(w, "now_unix_ns", q.NowUnixNs);
  });
}

std::string Encode(const ChildLine& l) {
  return Line([&](jsonwrite::Writer& w) {
    switch (l.Kind) {
      case LineKind::Lookup:
        Member(w, "lookup", l.Lookup);
        break;
      case LineKind::Result:
        w.Key("result");
        WriteOutcome(w, l.Result);
        break;
      case LineKind::Refused:
        Member(w, "refused", l.Refused);
        break;
    }
  });
}

std::string Encode(const LookupAnswer& a) {
  return Line([&](jsonwrite::Writer& w) {
    Texts(w, "addresses", a.Addresses);
    if (!a.Failure.empty()) Member(w, "failure", a.Failure);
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
  auto maxSource = Integer<std::int64_t>(r.Get("max_source"));
  auto maxStack = Integer<std::int64_t>(r.Get("max_stack"));
  auto maxLookups = Integer<std::int64_t>(r.Get("max_lookups"));
  auto maxAnswer = Integer<std::int64_t>(r.Get("max_answer"));
  auto maxDirectives = Integer<std::int64_t>(r.Get("max_directives"));
  auto resolver = Boolean(r.Get("resolver"));
  auto clock = Boolean(r.Get("clock"));
  const Value* now = r.Get("now_unix_ns");
  if (!protocol || !program || !source || !url || !host || !budget || !ceiling || !maxSource || !maxStack ||
      !maxLookups || !maxAnswer || !maxDirectives || !resolver || !clock || !r.Complete()) {
    return Fail("the line is not a request");
  }
  q = Request{*protocol, *program,    *source,      *url,          *host,     *budget, *ceiling, *maxSource,
              *maxStack, *maxLookups, *maxAnswer,   *maxDirectives, *resolver, *clock,  0};
  if (q.Clock) {
    auto n = Integer<std::int64_t>(now);
    if (!n) return Fail("the line is not a request");
    q.NowUnixNs = *n;
  } else if (now != nullptr) {
    return Fail("the line is not a request");
  }
  if (q.BudgetNs < 0 || q.MaxSource < 0 || q.MaxStack < 0 || q.MaxLookups < 0 || q.MaxAnswer < 0 ||
      q.MaxDirectives < 0) {
    return Fail("the line is not a request");
  }
  return q;
}

lv::Result<ChildLine> DecodeChildLine(std::string_view line) {
  auto v = Object(line, "a line of the child");
  if (!v) return Fail(v.error());
  if (v->Members.size() != 1) return Fail("the line is not a line of the child");
  const auto& m = v->Members.front();
  ChildLine l;
  if (m.Name == "lookup" && m.Value.Kind == Kind::String) {
    l.Kind = LineKind::Lookup;
    l.Lookup = m.Value.Text;
  } else if (m.Name == "refused" && m.Value.Kind == Kind::String) {
    l.Kind = LineKind::Refused;
    l.Refused = m.Value.Text;
  } else if (m.Name == "result") {
    auto o = ReadOutcome(m.Value);
    if (!o) return Fail("the line is not a line of the child");
    l.Kind = LineKind::Result;
    l.Result = std::move(*o);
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
  if (!addresses || !r.Complete()) return Fail("the line is not a lookup answer");
  LookupAnswer a{*addresses, {}};
  if (failure != nullptr) {
    auto f = Text(failure);
    if (!f || f->empty()) return Fail("the line is not a lookup answer");
    a.Failure = *f;
  }
  return a;
}

}  // namespace lv::pac::wire
