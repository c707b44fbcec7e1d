/*
 * Hands out bytes read from a pipe one line at a time and writes a string out in pieces until all
 * of it is gone. Both go through ReadSome and WriteSome, which carry the context and the deadline.
 */
#include "adapter/pac/lines.h"

#include <algorithm>

#include "adapter/pac/stream.h"

namespace lv::pac {

namespace {

// WriteSome is offered at most 64 KiB per call; a short write leaves the rest for the next pass of
// the loop.
constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

Error LineTimedOut() {
  return Error::Of(kErrTimeout, "no line came in the time allowed");
}

lv::Result<std::optional<std::string>> LineReader::Next(const Context& ctx, std::size_t max,
                                                        Deadline deadline) {
  for (;;) {
    // A line already buffered is served before reading again, so bytes left over from an earlier
    // read are not lost.
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      // nl is the line's length without its feed, so a line of exactly max bytes passes.
      if (nl > max) return Fail(Error::Of(kErrLineTooLong));
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return std::optional<std::string>(std::move(line));
    }
    if (buffer_.size() > max) return Fail(Error::Of(kErrLineTooLong));
    // Bytes left after the end of the stream without a feed are dropped here.
    if (ended_) return std::optional<std::string>();
    char chunk[4096];
    // Never reads past max + 1 buffered bytes, so an overlong line is caught without buffering
    // more; with max 64 and 10 bytes buffered it asks for 55.
    const std::size_t want = std::min(sizeof chunk, max + 1 - buffer_.size());
    auto n = ReadSome(ctx, fd_, chunk, want, deadline);
    if (!n) return Fail(n.error());
    if (*n == 0) {
      ended_ = true;
      continue;
    }
    buffer_.append(chunk, *n);
  }
}

lv::Result<void> WriteAll(const Context& ctx, int fd, std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    auto n = WriteSome(ctx, fd, bytes.data(), std::min(bytes.size(), kChunk), deadline);
    if (!n) return Fail(n.error());
    bytes.remove_prefix(*n);
  }
  return {};
}

}  // namespace lv::pac
