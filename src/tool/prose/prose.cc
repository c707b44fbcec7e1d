/*
 * Phrases times, spans and lists in fixed English and ISO forms. Civil breaks a time into UTC
 * calendar fields for Clock and RFC3339. Span picks a unit by thresholds and Distance adds a
 * direction. Joined and Capped list clauses, Count makes plurals and Raised capitalizes.
 */
#include "tool/prose/prose.h"

#include <fmt/format.h>

namespace lv::prose {
namespace {

struct Civil {
  std::int64_t year;
  unsigned month, day, hour, minute, second;
};

Civil Civil(Time t) {
  // Flooring to days keeps times before 1970 on the earlier day: -1 second is 1969-12-31 with
  // 23:59:59 left over.
  auto days = std::chrono::floor<std::chrono::days>(t);
  std::chrono::year_month_day ymd{days};
  std::chrono::hh_mm_ss hms{t - days};
  return {static_cast<int>(ymd.year()),
          static_cast<unsigned>(ymd.month()),
          static_cast<unsigned>(ymd.day()),
          static_cast<unsigned>(hms.hours().count()),
          static_cast<unsigned>(hms.minutes().count()),
          static_cast<unsigned>(hms.seconds().count())};
}

}  // namespace

std::string Clock(Time t) {
  auto c = Civil(t);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} UTC", c.year, c.month, c.day, c.hour, c.minute,
                     c.second);
}

std::string RFC3339(Time t, std::int64_t nanos) {
  auto c = Civil(t);
  std::string out =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", c.year, c.month, c.day, c.hour, c.minute, c.second);
  if (nanos > 0) {
    // The fraction is padded to nine digits and then loses its trailing zeros: 500000000 becomes
    // "5".
    std::string frac = fmt::format("{:09}", nanos);
    frac.erase(frac.find_last_not_of('0') + 1);
    out += "." + frac;
  }
  return out + "Z";
}

std::string Count(std::int64_t n, std::string_view unit) {
  return n == 1 ? fmt::format("1 {}", unit) : fmt::format("{} {}s", n, unit);
}

std::string Span(Time a, Time b) {
  std::int64_t s = (a - b).count();
  if (s < 0) s = -s;
  // Each unit starts at two of it, and the divisions truncate, so 7199 s is 119 minutes. Days run
  // up to 730 days, and a year is 365.25 days, 31557600 s.
  if (s < 120) return Count(s, "second");
  if (s < 7200) return Count(s / 60, "minute");
  if (s < 172800) return Count(s / 3600, "hour");
  if (s < 63072000) return Count(s / 86400, "day");
  return Count(s / 31557600, "year");
}

std::string Distance(Time now, Time at) {
  if (at > now) return "in " + Span(now, at);
  if (at < now) return Span(now, at) + " ago";
  return "now";
}

std::string Capped(const std::vector<std::string>& clauses, std::size_t named) {
  // Past the cap, the named clauses are joined only by commas, because " and N more" ends the
  // list.
  if (clauses.size() > named) {
    std::string out;
    for (std::size_t i = 0; i < named; ++i) out += (i ? ", " : "") + clauses[i];
    return out + fmt::format(" and {} more", clauses.size() - named);
  }
  return Joined(clauses);
}

std::string Joined(const std::vector<std::string>& clauses) {
  std::string out;
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    if (i > 0) out += i + 1 == clauses.size() ? " and " : ", ";
    out += clauses[i];
  }
  return out;
}

std::string Raised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

}  // namespace lv::prose
