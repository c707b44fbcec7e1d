// The JWT decoder: what a JSON Web Token says, its header, claims and times, judged offline and
// never verified.
#pragma once

#include <string_view>

#include "base/error.h"
#include "tool/prose/prose.h"
#include "tool/toolkit/outcome.h"

namespace lv::jwt {

// A refusal (toolkit::RefusalOf) when the token cannot be split, decoded, or has no JSON object header.
Result<toolkit::Outcome> Decode(std::string_view raw, prose::Time now);

}  // namespace lv::jwt
