// Host names with non-ASCII characters turned into their ASCII ("xn--") form. A minimal converter:
// Unicode lower-casing plus Punycode, refusing what it cannot convert faithfully.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace lv::idna {

// An all-ASCII host is returned unchanged, case included. Otherwise the host is lower-cased and
// every label holding a non-ASCII byte is converted; the first label that cannot be fails the
// whole host.
Result<std::string> ToASCII(std::string_view host);

}  // namespace lv::idna
