#include "adapter/file/reader.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "adapter/file/errors.h"

namespace lv::file {

Reader::Reader(Reader&& other) noexcept
    : read_(std::exchange(other.read_, nullptr)), close_(std::exchange(other.close_, nullptr)) {}

Reader& Reader::operator=(Reader&& other) noexcept {
  if (this != &other) {
    Close();
    read_ = std::exchange(other.read_, nullptr);
    close_ = std::exchange(other.close_, nullptr);
  }
  return *this;
}

Result<std::size_t> Reader::Read(std::span<char> buf) {
  if (!read_) return Fail("read from a source that is closed");
  return read_(buf);
}

void Reader::Close() {
  read_ = nullptr;
  if (auto close = std::exchange(close_, nullptr)) close();
}

Reader StringReader(std::string data, std::size_t chunk) {
  auto rest = std::make_shared<std::pair<std::string, std::size_t>>(std::move(data), 0);
  return Reader([rest, chunk](std::span<char> buf) -> Result<std::size_t> {
    auto& [bytes, at] = *rest;
    std::size_t n = std::min({buf.size(), chunk, bytes.size() - at});
    std::copy_n(bytes.data() + at, n, buf.data());
    at += n;
    return n;
  });
}

Result<std::string> ReadAll(Reader& r) {
  std::string out;
  for (;;) {
    if (out.size() == out.capacity()) {
      // The end is looked for before room is made, so a text that just fills its room is not
      // moved into one twice the size.
      char probe[4096];
      auto n = r.Read(std::span<char>(probe));
      if (!n) return Fail(n.error());
      if (*n == 0) break;
      out.reserve(std::max<std::size_t>(out.capacity() * 2, 64 * 1024));
      out.append(probe, *n);
      continue;
    }
    // Read straight into the spare room, which is not filled with zeros first.
    Result<std::size_t> n = 0;
    const std::size_t used = out.size();
    out.resize_and_overwrite(out.capacity(), [&](char* p, std::size_t room) {
      n = r.Read(std::span<char>(p + used, room - used));
      return used + (n ? *n : 0);
    });
    if (!n) return Fail(n.error());
    if (*n == 0) break;
  }
  return out;
}

namespace {

struct CapState {
  Reader inner;
  std::string path;
  std::int64_t limit;
  std::int64_t read = 0;
  bool over = false;
};

Result<std::size_t> ReadCapped(CapState& s, std::span<char> buf) {
  if (s.over) return Fail(TooLarge::Of(s.path, s.limit));
  auto want = std::min<std::uint64_t>(buf.size(), static_cast<std::uint64_t>(s.limit - s.read) + 1);
  auto n = s.inner.Read(buf.first(want));
  if (!n) return n;
  s.read += static_cast<std::int64_t>(*n);
  if (s.read <= s.limit) return n;
  // Hand over what fits; the refusal comes with the next read, or now when nothing fits.
  std::size_t keep = *n - static_cast<std::size_t>(s.read - s.limit);
  s.read = s.limit;
  s.over = true;
  if (keep == 0) return Fail(TooLarge::Of(s.path, s.limit));
  return keep;
}

}  // namespace

Reader Capped(Reader inner, std::string path, std::int64_t limit) {
  auto s = std::make_shared<CapState>(CapState{std::move(inner), std::move(path), limit});
  return Reader([s](std::span<char> buf) { return ReadCapped(*s, buf); }, [s] { s->inner.Close(); });
}

}  // namespace lv::file
