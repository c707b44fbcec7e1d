// The style sheet every HTML page carries in its head.
#pragma once

#include <string_view>

namespace lv::render {

extern const std::string_view kStyleSheet;

}  // namespace lv::render
