/*
 * Formats UTC timestamps and compact durations for the pages; durations pass through RoundedMillis
 * first, so every form rounds the same way.
 */
#include "core/display/clock.h"

#include <fmt/format.h>

#include <cstdint>

namespace lv::display {

std::string Timestamp(std::chrono::sys_seconds t) {
  using namespace std::chrono;
  // floor, not truncation, so a time before 1970 falls on the previous day: 1 ms before the epoch
  // gives 1969-12-31T23:59:59Z.
  auto day = floor<days>(t);
  year_month_day ymd{day};
  hh_mm_ss<seconds> time{t - day};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count());
}

std::string Timestamp(std::chrono::system_clock::time_point t) {
  return Timestamp(std::chrono::floor<std::chrono::seconds>(t));
}

std::int64_t RoundedMillis(std::chrono::nanoseconds d) {
  std::int64_t ns = d.count();
  // Division truncates toward zero and rest keeps the sign of ns, so checking both signs rounds a
  // half away from zero: -1,500,000 ns gives -2.
  std::int64_t ms = ns / 1'000'000, rest = ns % 1'000'000;
  if (rest >= 500'000) ++ms;
  if (rest <= -500'000) --ms;
  return ms;
}

namespace {

// Seconds with their fraction, trailing zeros dropped: 3.5s, 0s.
std::string Seconds(std::uint64_t ms) {
  std::string out = fmt::format("{}", ms / 1000);
  if (auto frac = ms % 1000; frac != 0) {
    // A fraction of 10 ms pads to "010" and loses its trailing zero, giving ".01".
    std::string digits = fmt::format("{:03}", frac);
    while (digits.back() == '0') digits.pop_back();
    out += "." + digits;
  }
  return out + "s";
}

}  // namespace

std::string CompactDuration(std::chrono::nanoseconds d) {
  std::int64_t ms = RoundedMillis(d);
  if (ms == 0) return "0s";
  std::string sign = ms < 0 ? "-" : "";
  auto u = static_cast<std::uint64_t>(ms < 0 ? -ms : ms);
  if (u < 1000) return fmt::format("{}{}ms", sign, u);
  std::uint64_t hours = u / 3'600'000, minutes = u / 60'000 % 60;
  std::string out = sign;
  if (hours > 0) out += fmt::format("{}h", hours);
  // Minutes show whenever hours do, so 1h gives 1h0m0s.
  if (hours > 0 || minutes > 0) out += fmt::format("{}m", minutes);
  return out + Seconds(u % 60'000);
}

}  // namespace lv::display
