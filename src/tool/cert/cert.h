// The certificate decoder: what a certificate or a chain says, and whether the chain is whole and
// in order, judged offline.
#pragma once

#include <string_view>

#include "base/error.h"
#include "tool/prose/prose.h"
#include "tool/toolkit/outcome.h"

namespace lv::cert {

// A refusal (toolkit::RefusalOf) when nothing in raw is a readable certificate.
Result<toolkit::Outcome> Decode(std::string_view raw, prose::Time now);

}  // namespace lv::cert
