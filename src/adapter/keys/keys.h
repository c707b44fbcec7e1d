// A console switched to raw key input, for reading a paste without the terminal echoing it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/error.h"

namespace lv::keys {

struct KeyTerminal {
  // The next byte; nullopt at the end of input.
  std::function<Result<std::optional<std::uint8_t>>()> read;
  // Bytes are waiting in the reader's buffer, so the next read does not wait.
  std::function<bool()> buffered;
  // Passes an interruption on, as Ctrl+C would have done.
  std::function<void()> interrupt;
  // Sets the console back as it was.
  std::function<Result<void>()> restore;
};

// The live console on standard input when it is a terminal; nullopt otherwise. The terminal is
// in raw mode until restore is called (or the process ends through exit).
std::optional<KeyTerminal> Open();

}  // namespace lv::keys
