// The credential masking every complaint passes through, with or without --redact.
#pragma once

#include <string>
#include <string_view>

namespace lv::cmd {

std::string MaskCredentials(std::string_view message);

}  // namespace lv::cmd
