// Reading and writing whole lines on pipes, each bounded in length and in time.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "base/failures.h"

namespace lv::pac {

inline constexpr ErrorId kErrLineTooLong{"a line longer than this program reads"};
// kErrTimeout, as a line that did not come, or could not be written, in the time allowed says it.
Error LineTimedOut();

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // One line without its line feed; an empty optional at the end of the stream (a final piece without
  // a line feed is dropped). kErrLineTooLong past max bytes, LineTimedOut() at the deadline, the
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
