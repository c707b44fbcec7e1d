// The one refusal of text that must be UTF-8 and is not, for the tools' inputs and the command line.
#pragma once

#include <optional>
#include <string_view>

#include "cmd/linkvetter/fault.h"

namespace lv::cmd {

// "the <name> is not UTF-8 text (it stops being UTF-8 at byte N)" with the given code; nothing for
// UTF-8 text.
std::optional<Fault> NotUTF8(std::string_view name, std::string_view text, exitcode::Code code);

}  // namespace lv::cmd
