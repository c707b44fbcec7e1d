// The CSR decoder: what a PKCS #10 request asks for, judged offline against what a public
// certificate authority accepts.
#pragma once

#include <string_view>

#include "base/error.h"
#include "tool/toolkit/outcome.h"

namespace lv::csr {

// A refusal (toolkit::RefusalOf) when raw holds no readable request.
Result<toolkit::Outcome> Decode(std::string_view raw);

}  // namespace lv::csr
