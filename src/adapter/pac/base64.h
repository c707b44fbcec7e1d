// Standard Base64 with padding, the encoding of byte fields on the sandbox's lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lv::pac {

std::string EncodeBase64(std::string_view bytes);
// Nothing when the text is not canonical standard Base64.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace lv::pac
