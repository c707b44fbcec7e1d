// What the outcomes of all addresses add up to.
#pragma once

#include <vector>

#include "core/handshake/internal.h"

namespace lv::handshake {

// The status, detail, rows and hand-over, once every attempt is in.
Result Grade(const std::vector<Outcome>& outcomes, const Input& in);

}  // namespace lv::handshake
