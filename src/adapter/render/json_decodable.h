// Text made safe to write into a JSON document and read back as the same text.
#pragma once

#include <string>
#include <string_view>

namespace lv::render {

// The text itself when it is valid UTF-8; otherwise a copy in which every byte that does not
// start a valid UTF-8 sequence is written as "\x" and two lower-case hex digits. Everything else,
// control characters included, is kept (the JSON writer escapes those).
std::string Decodable(std::string_view text);

}  // namespace lv::render
