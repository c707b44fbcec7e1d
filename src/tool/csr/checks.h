// The CSR decoder's checks and its reading of one DNS name. Internal to the package.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/csr/internal.h"

namespace lv::csr {

// What keeps a public authority from issuing for a DNS name; nothing when it is well spelled.
std::optional<std::string> NameProblem(std::string_view name);
// Every check, sorted; valid is set when the signature was checked.
std::vector<toolkit::Check> Checks(const Request& r, std::optional<bool>& valid);

}  // namespace lv::csr
