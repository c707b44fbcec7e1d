// weekdayRange, dateRange and timeRange. Ranges are inclusive; a reversed range holds only on its
// two ends, never across the wrap.
#include <array>

#include "base/text.h"
#include "core/pac/helpers.h"

namespace lv::pac {
namespace {

// Calendar fields of the moment being tested, all signed so they can be combined into ordering
// keys such as year*100+month.
struct Now {
  std::int64_t weekday, day, month, year, seconds;  // Sunday = 0; month 1-12; seconds since midnight
};

// The current moment in UTC or the evaluating process's zone, after taking off a final "GMT".
std::optional<Now> Current(const Ports& p, std::vector<Argument>& args) {
  // A trailing "GMT" argument, in any letter case, selects UTC and is removed before the other
  // arguments are counted. It is removed even when no clock is given, because args is taken by
  // reference.
  bool gmt = !args.empty() && args.back().is_text && text::EqualFoldASCII(args.back().text, "GMT");
  if (gmt) args.pop_back();
  // With no clock port, every range helper answers nullopt.
  if (!p.now) return std::nullopt;
  auto m = p.now();
  // Local time is UTC shifted by local_offset; the day boundary and the seconds since midnight are
  // then taken from that shifted moment.
  auto t = gmt ? m.utc : m.utc + m.local_offset;
  auto days = std::chrono::floor<std::chrono::days>(t);
  std::chrono::year_month_day ymd{days};
  std::chrono::weekday wd{days};
  return Now{wd.c_encoding(), static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ymd.month()),
             static_cast<int>(ymd.year()), (t - days).count()};
}

bool InRange(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  // A reversed range matches only its two ends: InRange(0, 6, 1) and InRange(3, 6, 1) are both
  // false, while 6 and 1 hold.
  if (hi < lo) return v == lo || v == hi;
  return lo <= v && v <= hi;
}

// Only the first count names are compared, and base shifts the index: days are numbered from 0 and
// months from 1.
std::optional<std::int64_t> NameIndex(const Argument& a, const std::array<std::string_view, 12>& names,
                                      std::size_t count, std::int64_t base) {
  if (!a.is_text) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    if (text::EqualFoldASCII(a.text, names[i])) return static_cast<std::int64_t>(i) + base;
  }
  return std::nullopt;
}

// Sized 12 to share NameIndex's signature; Day passes a count of 7, so the unfilled slots are
// never compared.
constexpr std::array<std::string_view, 12> kDays = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

std::optional<std::int64_t> Day(const Argument& a) {
  return NameIndex(a, kDays, 7, 0);
}
std::optional<std::int64_t> Month(const Argument& a) {
  return NameIndex(a, kMonths, 12, 1);
}
// Any number from 1 to 31 is read as a day of the month. Year takes every other number, so 0 or 32
// counts as a year.
bool DayOfMonth(const Argument& a) {
  return !a.is_text && a.number >= 1 && a.number <= 31;
}
bool Year(const Argument& a) {
  return !a.is_text && !DayOfMonth(a);
}

// Both arguments must be of the same kind, tried as months, then days, then years. A mixed pair
// such as a month and a number gives nullopt.
std::optional<bool> Dates2(const Now& n, const Argument& a, const Argument& b) {
  auto m1 = Month(a), m2 = Month(b);
  if (m1 && m2) return InRange(n.month, *m1, *m2);
  if (DayOfMonth(a) && DayOfMonth(b)) return InRange(n.day, a.number, b.number);
  if (Year(a) && Year(b)) return InRange(n.year, a.number, b.number);
  return std::nullopt;
}

std::optional<bool> Dates4(const Now& n, const std::vector<Argument>& a) {
  auto m1 = Month(a[0]), m2 = Month(a[2]);
  if (m1 && m2 && Year(a[1]) && Year(a[3])) {
    // For the month-year form, DEC 2023 to FEB 2024 becomes the keys 202312 to 202402, so January
    // 2024, key 202401, lies inside.
    return InRange(n.year * 100 + n.month, a[1].number * 100 + *m1, a[3].number * 100 + *m2);
  }
  m1 = Month(a[1]);
  m2 = Month(a[3]);
  if (m1 && m2 && DayOfMonth(a[0]) && DayOfMonth(a[2])) {
    // For the day-month form, 1 MAR to 15 APR becomes 301 to 415, and the year is ignored.
    return InRange(n.month * 100 + n.day, *m1 * 100 + a[0].number, *m2 * 100 + a[2].number);
  }
  return std::nullopt;
}

std::optional<bool> Dates6(const Now& n, const std::vector<Argument>& a) {
  auto m1 = Month(a[1]), m2 = Month(a[4]);
  if (!m1 || !m2 || !DayOfMonth(a[0]) || !DayOfMonth(a[3]) || !Year(a[2]) || !Year(a[5])) return std::nullopt;
  // Each date becomes year*10000 + month*100 + day, which orders dates the same way the calendar
  // does.
  auto key = [](std::int64_t y, std::int64_t m, std::int64_t d) { return y * 10000 + m * 100 + d; };
  return InRange(key(n.year, n.month, n.day), key(a[2].number, *m1, a[0].number),
                 key(a[5].number, *m2, a[3].number));
}

}  // namespace

std::optional<bool> WeekdayRange(const Ports& p, std::vector<Argument> args) {
  auto now = Current(p, args);
  // Only one or two day names are accepted once GMT has been removed; a single name matches just
  // that day.
  if (!now || args.empty() || args.size() > 2) return std::nullopt;
  auto lo = Day(args[0]);
  auto hi = args.size() == 2 ? Day(args[1]) : lo;
  if (!lo || !hi) return std::nullopt;
  return InRange(now->weekday, *lo, *hi);
}

std::optional<bool> TimeRange(const Ports& p, std::vector<Argument> args) {
  auto now = Current(p, args);
  if (!now) return std::nullopt;
  for (const auto& a : args) {
    // Every argument left after GMT has been removed must be a number.
    if (a.is_text) return std::nullopt;
  }
  auto at = [](std::int64_t h, std::int64_t m, std::int64_t s) { return h * 3600 + m * 60 + s; };
  const auto& a = args;
  switch (args.size()) {
    case 1:
      // One hour covers the whole hour: timeRange(12) spans 43200 to 46799 seconds.
      return InRange(now->seconds, at(a[0].number, 0, 0), at(a[0].number, 59, 59));
    case 2:
      // Two hours run from the start of the first to the first second of the second, so
      // timeRange(9, 17) still holds at exactly 17:00:00.
      return InRange(now->seconds, at(a[0].number, 0, 0), at(a[1].number, 0, 0));
    case 4:
      return InRange(now->seconds, at(a[0].number, a[1].number, 0), at(a[2].number, a[3].number, 0));
    case 6:
      return InRange(now->seconds, at(a[0].number, a[1].number, a[2].number),
                     at(a[3].number, a[4].number, a[5].number));
    // Three or five arguments, or more than six, have no defined reading.
    default:
      return std::nullopt;
  }
}

std::optional<bool> DateRange(const Ports& p, std::vector<Argument> args) {
  auto now = Current(p, args);
  if (!now) return std::nullopt;
  switch (args.size()) {
    case 1:
      // A single argument is a month name if it is one. Any other text is rejected, and a number
      // is read as a day of the month or else a year.
      if (auto m = Month(args[0])) return now->month == *m;
      if (args[0].is_text) return std::nullopt;
      return DayOfMonth(args[0]) ? now->day == args[0].number : now->year == args[0].number;
    case 2:
      return Dates2(*now, args[0], args[1]);
    case 4:
      return Dates4(*now, args);
    case 6:
      return Dates6(*now, args);
    default:
      return std::nullopt;
  }
}

}  // namespace lv::pac
