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

}  // namespace lv::render
