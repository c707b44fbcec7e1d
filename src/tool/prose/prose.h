// Fixed phrasings of times, time spans and lists, shared by the tools.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lv::prose {

// Seconds since 1970 in UTC; wide enough for the years 1 to 9999.
using Time = std::chrono::sys_seconds;

// "2006-01-02 15:04:05 UTC".
std::string Clock(Time t);
// "2006-01-02T15:04:05Z"; with nanos, the fraction follows the seconds without trailing zeros.
std::string RFC3339(Time t, std::int64_t nanos = 0);
// The distance between two times in words: "119 seconds", "2 minutes", "1 year".
std::string Span(Time a, Time b);
// "in <span>" when at is later than now, "<span> ago" when earlier, "now" when equal.
std::string Distance(Time now, Time at);
// "a", "a and b", "a, b and c"; beyond named entries, "a, b and 2 more".
std::string Capped(const std::vector<std::string>& clauses, std::size_t named);
// Every entry named: "a, b and c".
std::string Joined(const std::vector<std::string>& clauses);
// "1 certificate", "2 certificates".
std::string Count(std::int64_t n, std::string_view unit);
// s with its first letter raised when it is an ASCII lower-case letter.
std::string Raised(std::string s);

}  // namespace lv::prose
