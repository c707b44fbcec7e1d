// The JSON document of a report: the form a report is saved in and read back from.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "core/report/model.h"

namespace lv::render {

inline constexpr std::string_view kSchemaVersion = "2.5";

// The report as a JSON document: two-space indentation, keys in their fixed order, every key
// always written, and one line feed at the end.
Result<std::string> Encode(const report::Report& r);

// Checks a document against the schema this program declares for it. The error, if any, joins
// every problem found, one per line, in byte order.
Result<> ValidateDocument(std::string_view document);

// Reads a saved report back: only a document this program could have written, with every report
// rule kept and encoding back to the same values. The error completes "... is not a report
// linkvetter can write again: %s".
Result<report::Report> Decode(std::string_view document);

// Problems one per line, cut to five and a line saying how many more there were.
std::string FewOf(std::string_view problems);

}  // namespace lv::render
