// The tool document: an outcome in JSON, for programs.
#pragma once

#include <string>
#include <string_view>

#include "tool/spec/outcome.h"

namespace lv::spec {

inline constexpr std::string_view kSchemaVersion = "1.0";

// The document's JSON text, two spaces per level, ending in one line feed. evaluatedAt is already
// in its RFC 3339 form.
std::string Marshal(std::string_view version, std::string_view evaluatedAt, std::string_view tool,
                    const Outcome& outcome);

}  // namespace lv::spec
