// Whether the process runs with the machine's highest privilege.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/error.h"

namespace lv::privilege {

// Who the process acts as: on Linux its effective user; on Windows its access token's elevation flag.
struct Identity {
  std::function<Result<std::uint32_t>()> effective_user;
  std::function<Result<bool>()> token_elevated;
};

// "elevated" for the superuser or an elevated token, "user" otherwise, "unknown" when the question
// gets no answer. The token's answer, when there is a way to ask it, is the one taken.
std::string Level(const Identity& id);

Identity LiveIdentity();
std::string Level();

}  // namespace lv::privilege
