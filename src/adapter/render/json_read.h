// Reading a report document, already held to its schema, back into the report it was written from.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/jsontext/value.h"
#include "core/report/model.h"

namespace lv::render {

struct ReadReport {
  report::Report report;
  // Numbers that are not whole, or do not fit where they stand: the document could not have been
  // written from any report.
  std::vector<std::string> wrong_kinds;
  // Texts and numbers of the right kind that do not hold what they claim (a time that is no time).
  std::vector<std::string> bad_values;
};

// ValidateDocument on a document already read.
Result<> ValidateValue(const jsontext::Value& doc);

// doc must already have passed ValidateValue.
ReadReport ReportFrom(const jsontext::Value& doc);

// RFC 3339 with optional fractional seconds, in nanoseconds since 1970; false when text is not one
// or lies beyond what the clock can count.
bool ParseTime(std::string_view text, std::chrono::system_clock::time_point& out);
// The same in whole seconds since 1970 and the nanoseconds past them, for dates far from now.
bool ParseTime(std::string_view text, std::int64_t& secs, std::int64_t& ns);

// The path of the first place where two readings of a document differ, keys in byte order; the
// root is "the document". Numbers differ by their spelling, texts by their value.
std::optional<std::string> FirstDifference(const std::string& path, const jsontext::Value& was,
                                           const jsontext::Value& now);

}  // namespace lv::render
