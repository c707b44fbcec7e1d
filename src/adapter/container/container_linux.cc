/*
 * Supplies the live Linux ports behind the shared Detect: existence through access(), bounded file
 * reads, symlink targets through readlink() and environment lookups through getenv(). Live passes
 * them straight to the decision.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "adapter/container/container.h"

namespace lv::container {
namespace {

// The lists under /proc are small; a longer one is cut here rather than read without end.
constexpr std::size_t kMaxRead = 1 << 20;

Result<std::string> ReadSmall(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(fmt::format("{} could not be opened: {}", path, std::strerror(errno)));
  std::string text;
  char buffer[4096];
  // Reads 4096-byte chunks until the text reaches kMaxRead, so the result can pass that limit by
  // less than one chunk. A short last read still appends its gcount bytes, and the next read
  // returns 0, which ends the loop.
  while (text.size() < kMaxRead && in.read(buffer, sizeof buffer).gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  return text;
}

Result<std::string> ReadLink(const std::string& path) {
  char target[256];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  // readlink writes no terminator, so the count n it returns, not a null, marks where the target
  // ends.
  if (n < 0) return Fail(fmt::format("{}: {}", path, std::strerror(errno)));
  return std::string(target, static_cast<std::size_t>(n));
}

}  // namespace

LinuxEvidence LiveLinuxEvidence() {
  return LinuxEvidence{
      .exists = [](const std::string& path) { return ::access(path.c_str(), F_OK) == 0; },
      .read = ReadSmall,
      .read_link = ReadLink,
      .lookup_env = [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a null-terminated name, which a string_view does not promise, so the name
        // is copied into a std::string first. An unset variable gives nullopt; a variable set to
        // empty text gives an empty string.
        const char* v = std::getenv(std::string(name).c_str());
        if (v == nullptr) return std::nullopt;
        return std::string(v);
      },
  };
}

Answer Live() {
  return Detect(LiveLinuxEvidence());
}

}  // namespace lv::container
