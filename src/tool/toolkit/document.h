// The tool document: an outcome in JSON, for programs.
#pragma once

#include <string>
#include <string_view>

#include "tool/toolkit/outcome.h"

namespace lv::toolkit {

inline constexpr std::string_view kSchemaVersion = "1.0";

// The document's JSON text, two spaces per level, ending in one line feed. evaluatedAt is already
// in its RFC 3339 form.
std::string Marshal(std::string_view version, std::string_view evaluated_at, std::string_view tool,
                    const Outcome& outcome);

}  // namespace lv::toolkit
