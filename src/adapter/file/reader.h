// A byte source that must be closed, and the reader that caps how much of one is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/error.h"

namespace lv::file {

// Owns a source: closing happens once, at Close or when the reader goes away.
class Reader {
 public:
  // Fills at most buf.size() bytes and tells how many; zero only at the end.
  using ReadFn = std::function<Result<std::size_t>(std::span<char> buf)>;
  using CloseFn = std::function<void()>;

  Reader() = default;
  explicit Reader(ReadFn read, CloseFn close = {}) : read_(std::move(read)), close_(std::move(close)) {}
  Reader(Reader&& other) noexcept;
  Reader& operator=(Reader&& other) noexcept;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() { Close(); }

  Result<std::size_t> Read(std::span<char> buf);
  void Close();

 private:
  ReadFn read_;
  CloseFn close_;
};

// A source over bytes in memory that hands out at most chunk bytes per read.
Reader StringReader(std::string data, std::size_t chunk = SIZE_MAX);

// Everything up to the end, or the first error.
Result<std::string> ReadAll(Reader& r);

// Reads inner up to limit bytes; a source that holds more gives TooLarge(path, limit) once the
// bytes up to the limit have been handed over. Asks inner for at most one byte past the limit.
Reader Capped(Reader inner, std::string path, std::int64_t limit);

}  // namespace lv::file
