// Reading the interpreter's stack text back into frames.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lv::interp {

struct Frame {
  std::string function;  // "<anonymous>" when unnamed
  std::string source;
  unsigned long line = 0;
};

// The first frame of a script function in an error's stack text (native and internal frames skipped).
std::optional<Frame> FirstScriptFrame(std::string_view stack);

}  // namespace lv::interp
