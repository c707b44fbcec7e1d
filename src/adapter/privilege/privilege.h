// Whether the process runs with the machine's highest privilege.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/error.h"

namespace lv::privilege {

// Who the process acts as.
struct Identity {
  std::function<Result<std::uint32_t>()> effectiveUser;
};

// "elevated" for the superuser, "user" otherwise, "unknown" when the question gets no answer.
std::string Level(const Identity& id);

Identity LiveIdentity();
std::string Level();

}  // namespace lv::privilege
