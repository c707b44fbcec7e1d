// Reading and writing whole lines on pipes, each bounded in length and in time.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"

namespace lv::pac {

inline constexpr ErrorId kErrLineTooLong{"a line longer than this program reads"};
inline constexpr ErrorId kErrLineTimeout{"no line came in the time allowed"};

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // One line without its line feed; an empty optional at the end of the stream (a final piece without
  // a line feed is dropped). ErrLineTooLong past max bytes, ErrLineTimeout at the deadline, the
  // context's error once it is done.
  lv::Result<std::optional<std::string>> Next(const Context& ctx, std::size_t max,
                                              Deadline deadline = std::nullopt);

 private:
  int fd_;
  std::string buffer_;
  bool ended_ = false;
};

// Writes all of bytes, or fails (at the deadline, or once the context is done, too).
lv::Result<void> WriteAll(const Context& ctx, int fd, std::string_view bytes,
                          Deadline deadline = std::nullopt);

}  // namespace lv::pac
