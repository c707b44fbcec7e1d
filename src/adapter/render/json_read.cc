/*
 * Rebuilds a report::Report from a flat document that has already passed the schema check.
 * ReportFrom wraps the root in an Obj. ReadRecord then walks the record's fields and calls the
 * Take overload that matches each member's type; nested records recurse through Child, Object and
 * Objects, each of which extends the dotted or indexed path. Problems the schema cannot catch do
 * not stop the read: numbers that are not whole or do not fit, and texts that are not times, are
 * pushed onto the shared ReadReport instead. ParseTime turns RFC 3339 text into seconds and
 * nanoseconds since 1970.
 */
#include "adapter/render/json_read.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "adapter/render/json_fields.h"
#include "base/text.h"

namespace lv::render {
namespace {

using jsontext::Kind;
using report::OptionalList;
using Index = FlatDocument::Index;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
// The most milliseconds whose nanoseconds still fit in a signed 64-bit count.
constexpr std::int64_t kMaxDurationMS = kInt64Max / 1'000'000;

// The value of a JSON number literal when it is a whole number in [lo, hi].
std::optional<std::int64_t> WholeNumber(std::string_view literal, std::int64_t lo, std::int64_t hi) {
  std::int64_t n = 0;
  const char* end = literal.data() + literal.size();
  // ptr == end demands that the whole literal is an integer. "1.0" stops at the dot, and
  // 123456789012345678901234567890 reports out of range; both fall through to strtod.
  auto [ptr, ec] = std::from_chars(literal.data(), end, n);
  if (ec == std::errc() && ptr == end) {
    if (n < lo || n > hi) return std::nullopt;
    return n;
  }
  // 1.0 or 1e3: a whole number spelled another way, which the round trip later tells apart.
  double d = std::strtod(std::string(literal).c_str(), nullptr);
  // 1e400 parses to infinity and 1.5 fails the trunc check. The ±9.2e18 bound keeps the cast
  // inside int64, whose limit is about 9.22e18. "1e3" reads as 1000.
  if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
  n = static_cast<std::int64_t>(d);
  if (n < lo || n > hi) return std::nullopt;
  return n;
}

// One object of the document at its path, read key by key. The schema check has made sure every
// key is there with a value of its declared kind; only numbers can still be of the wrong kind.
class Obj {
 public:
  // Holds references to the document and the report, so neither may end before this Obj does.
  Obj(const FlatDocument& doc, Index v, std::string path, ReadReport& out)
      : doc_(doc), v_(v), path_(std::move(path)), out_(out) {}

  // The root's path is empty, so its keys stand bare: "a" at the root, but "a.b" one level down.
  std::string Path(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  }
  const std::string& Path() const { return path_; }

  // A repeated name counts once, its last value standing, as the schema check reads it.
  Index At(std::string_view key) const { return doc_.Member(v_, key); }
  bool IsNull(std::string_view key) const { return doc_.KindAt(At(key)) == Kind::kNull; }
  std::string Text(std::string_view key) const { return std::string(doc_.TextAt(At(key))); }
  // Any text other than "true", including the empty text of a null, reads as false.
  bool Bool(std::string_view key) const { return doc_.TextAt(At(key)) == "true"; }
  std::optional<bool> OptionalBool(std::string_view key) const {
    if (IsNull(key)) return std::nullopt;
    return Bool(key);
  }
  report::Tristate Tristate(std::string_view key) const {
    if (IsNull(key)) return report::kTristateUndetermined;
    return Bool(key) ? report::kTristateYes : report::kTristateNo;
  }
  std::int64_t Int(std::string_view key, std::int64_t lo = kInt64Min, std::int64_t hi = kInt64Max) const {
    Index v = At(key);
    // A null here reads as 0 and records nothing. Only a number that fails WholeNumber is
    // reported.
    if (doc_.KindAt(v) != Kind::kNumber) return 0;
    if (auto n = WholeNumber(doc_.TextAt(v), lo, hi)) return *n;
    out_.wrong_kinds.push_back(
        fmt::format("{} is {}, which is not a whole number that fits there", Path(key), doc_.TextAt(v)));
    return 0;
  }
  std::vector<std::string> Texts(std::string_view key) const {
    std::vector<std::string> out;
    // A null value has no children, so a null list reads as an empty one here.
    for (Index item : doc_.Children(At(key))) out.emplace_back(doc_.TextAt(item));
    return out;
  }
  OptionalList<std::string> TextsOrNull(std::string_view key) const {
    if (IsNull(key)) return std::nullopt;
    return Texts(key);
  }
  Obj Child(std::string_view key) const { return Obj(doc_, At(key), Path(key), out_); }
  template <class F>
  auto Object(std::string_view key, F each) const
      -> std::optional<decltype(each(std::declval<const Obj&>()))> {
    if (IsNull(key)) return std::nullopt;
    return each(Child(key));
  }
  template <class F>
  auto Objects(std::string_view key, F each) const
      -> std::vector<decltype(each(std::declval<const Obj&>()))> {
    std::vector<decltype(each(std::declval<const Obj&>()))> out;
    std::vector<Index> items = doc_.Children(At(key));
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Each item's path adds its index to the list's path, for example "runs[0]", then "runs[1]".
      out.push_back(each(Obj(doc_, items[i], fmt::format("{}[{}]", Path(key), i), out_)));
    }
    return out;
  }
  template <class F>
  auto ObjectsOrNull(std::string_view key, F each) const
      -> OptionalList<decltype(each(std::declval<const Obj&>()))> {
    if (IsNull(key)) return std::nullopt;
    return Objects(key, each);
  }
  ReadReport& Out() const { return out_; }

 private:
  const FlatDocument& doc_;
  Index v_;
  std::string path_;
  ReadReport& out_;
};

template <fields::Record T>
T ReadRecord(const Obj& o);

// One member read from its key, by the member's type; empty_is_null as the field declares it. A
// null where a value could stand reads as the member's empty value.
void Take(const Obj& o, std::string_view key, std::string& into, bool) {
  into = o.Text(key);
}
template <fields::WordLike W>
void Take(const Obj& o, std::string_view key, W& into, bool) {
  into = W(o.Text(key));
}
template <std::integral I>
requires(!std::same_as<I, bool>) void Take(const Obj& o, std::string_view key, I& into, bool) {
  // The bounds come from the target type. A value such as 300 read into an 8-bit member goes into
  // wrong_kinds and is stored as 0 rather than wrapping.
  into = static_cast<I>(o.Int(key, std::numeric_limits<I>::min(), std::numeric_limits<I>::max()));
}
void Take(const Obj& o, std::string_view key, bool& into, bool) {
  into = o.Bool(key);
}
void Take(const Obj& o, std::string_view key, std::optional<bool>& into, bool) {
  into = o.OptionalBool(key);
}
void Take(const Obj& o, std::string_view key, report::Tristate& into, bool) {
  into = o.Tristate(key);
}
void NotATime(const Obj& o, std::string_view key, const std::string& text) {
  o.Out().bad_values.push_back(fmt::format("{} is not a time: {}", o.Path(key), text::Quote(text)));
}
void Take(const Obj& o, std::string_view key, report::CertificateTime& into, bool) {
  std::int64_t secs = 0, ns = 0;
  std::string text = o.Text(key);
  // Only whole seconds are kept, and the nanoseconds are dropped. On failure the member keeps its
  // default and a bad_values entry is added.
  if (ParseTime(text, secs, ns)) {
    into = report::CertificateTime(std::chrono::seconds(secs));
  } else {
    NotATime(o, key, text);
  }
}
void Take(const Obj& o, std::string_view key, report::Instant& into, bool) {
  std::string text = o.Text(key);
  // This overload also fails for times beyond the clock's reach, which are reported like a
  // malformed text.
  if (!ParseTime(text, into)) NotATime(o, key, text);
}
void Take(const Obj& o, std::string_view key, std::chrono::nanoseconds& into, bool) {
  // The document holds run lengths in milliseconds. The upper bound keeps ms × 1'000'000 inside
  // int64: 9223372036854 passes, and 9223372036855 or -1 is reported.
  std::int64_t ms = o.Int(key);
  if (ms < 0 || ms > kMaxDurationMS) {
    o.Out().bad_values.push_back(
        fmt::format("{} is {}, which is not a length of time a run can take", o.Path(key), ms));
  } else {
    into = std::chrono::milliseconds(ms);
  }
}
void Take(const Obj& o, std::string_view key, exitcode::Code& into, bool) {
  int n = 0;
  // Reading through int enforces int's range before the Code is built.
  Take(o, key, n, false);
  into = exitcode::Code(n);
}
void Take(const Obj& o, std::string_view key, std::vector<std::string>& into, bool) {
  into = o.Texts(key);
}
void Take(const Obj& o, std::string_view key, OptionalList<std::string>& into, bool empty_is_null) {
  // With empty_is_null set, a null reads as nullopt. Otherwise it reads as an empty list, since a
  // null has no children.
  into = empty_is_null ? o.TextsOrNull(key) : o.Texts(key);
}
template <fields::Record T>
void Take(const Obj& o, std::string_view key, T& into, bool) {
  into = ReadRecord<T>(o.Child(key));
}
template <fields::Record T>
void Take(const Obj& o, std::string_view key, std::optional<T>& into, bool) {
  // Object passes ReadRecord<T> as the callback, giving nullopt for null and the nested record
  // otherwise.
  into = o.Object(key, ReadRecord<T>);
}
template <fields::Record T>
void Take(const Obj& o, std::string_view key, std::vector<T>& into, bool) {
  into = o.Objects(key, ReadRecord<T>);
}
template <fields::Record T>
void Take(const Obj& o, std::string_view key, OptionalList<T>& into, bool empty_is_null) {
  into = empty_is_null ? o.ObjectsOrNull(key, ReadRecord<T>) : o.Objects(key, ReadRecord<T>);
}

// Members the document does not carry keep their defaults; a derived key is passed over.
template <fields::Record T>
T ReadRecord(const Obj& o) {
  T record{};
  fields::ForEachField<T>([&](const auto& f) {
    // Fields that are not Held are skipped, so their members keep the value from T{}.
    if constexpr (fields::Held<std::remove_cvref_t<decltype(f)>>) {
      Take(o, f.name, record.*f.member, f.empty_is_null);
    }
  });
  return record;
}

// Digits at text[at, at+n) as a number; false when any is not a digit.
bool Digits(std::string_view text, std::size_t at, std::size_t n, int& out) {
  // The bounds test comes first so that no byte past the end is read. out may be half built on
  // false, and callers then discard it.
  if (at + n > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool ParseTime(std::string_view text, std::int64_t& secs, std::int64_t& ns) {
  using namespace std::chrono;
  int y, mo, d, h, mi, s;
  // Checks the fixed layout YYYY-MM-DDTHH:MM:SS position by position. The size of at least 20
  // ensures a byte exists after the seconds, so text[19] below is in range.
  if (!Digits(text, 0, 4, y) || text.size() < 20 || text[4] != '-' || !Digits(text, 5, 2, mo) ||
      text[7] != '-' || !Digits(text, 8, 2, d) || text[10] != 'T' || !Digits(text, 11, 2, h) ||
      text[13] != ':' || !Digits(text, 14, 2, mi) || text[16] != ':' || !Digits(text, 17, 2, s)) {
    return false;
  }
  year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  // ok() rejects days that do not exist, such as 2023-02-30. A seconds field of 60 is rejected
  // too.
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return false;
  std::size_t at = 19;
  ns = 0;
  if (text[at] == '.') {
    std::size_t first = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    std::size_t n = at - first;
    // From 1 to 9 fractional digits are accepted. A dot with no digits after it fails.
    if (n == 0 || n > 9) return false;
    int part = 0;
    Digits(text, first, n, part);
    ns = part;
    // Scales the fraction to nanoseconds: ".5" gives part 5 with n = 1, multiplied by ten eight
    // times to make 500000000.
    for (std::size_t i = n; i < 9; ++i) ns *= 10;
  }
  std::int64_t offset = 0;
  std::string_view zone = text.substr(at);
  // The zone must be exactly "Z" or ±HH:MM. A lowercase z or a missing zone fails.
  if (zone != "Z") {
    int oh, om;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !Digits(zone, 1, 2, oh) || zone[3] != ':' ||
        !Digits(zone, 4, 2, om) || oh > 23 || om > 59) {
      return false;
    }
    // The offset is subtracted below to reach UTC: 12:00:00+02:00 gives offset 7200, and so stands
    // for 10:00:00Z.
    offset = (zone[0] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
  }
  // sys_days counts days from 1970-01-01, so 1970-01-02T00:00:00Z gives 1 × 86400 = 86400.
  secs = sys_days(date).time_since_epoch().count() * 86400LL + h * 3600 + mi * 60 + s - offset;
  return true;
}

bool ParseTime(std::string_view text, std::chrono::system_clock::time_point& out) {
  using namespace std::chrono;
  std::int64_t secs = 0, ns = 0;
  if (!ParseTime(text, secs, ns)) return false;
  // The clock counts nanoseconds in 64 bits: about 292 years either side of 1970.
  constexpr std::int64_t kReach = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
  // kReach is 9223372036 − 1 = 9223372035, so secs × 1e9 plus ns under 1e9 stays below the int64
  // maximum in both directions.
  if (secs > kReach || secs < -kReach) return false;
  out =
      system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds(secs * 1'000'000'000 + ns)));
  return true;
}

ReadReport ReportFrom(const FlatDocument& doc) {
  ReadReport out;
  // out exists before the Obj that refers to it, so problems found while reading land in the same
  // ReadReport that is returned.
  out.report = ReadRecord<report::Report>(Obj(doc, FlatDocument::kRoot, "", out));
  return out;
}

ReadReport ReportFrom(const jsontext::Value& doc) {
  // Flattening first lets a parsed tree and a flat document share the one reader.
  return ReportFrom(Flatten(doc));
}

}  // namespace lv::render
