/*
 * Switches the terminal on standard input to raw mode and reads it through a shared buffer. Open
 * saves the original settings in the process-wide Saved state under its mutex, and RestoreSaved
 * puts them back. The raw flag lets a second restore, from the returned function or the exit
 * handler registered once, do nothing. The read closure refills a 4096-byte buffer with one read
 * call and returns one byte at a time, while buffered tells whether bytes remain.
 */
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "adapter/keys/keys.h"

namespace lv::keys {
namespace {

// The settings to go back to, also from exit() when a path forgets to restore.
struct Saved {
  std::mutex mu;
  bool raw = false;
  termios original{};
};
Saved& SavedState() {
  static Saved s;
  return s;
}

Result<void> RestoreSaved() {
  auto& s = SavedState();
  std::lock_guard lock(s.mu);
  if (!s.raw) return {};
  // The flag is cleared before tcsetattr, so a failed restore is not tried again.
  s.raw = false;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &s.original) != 0) return Fail(std::strerror(errno));
  return {};
}

struct Buffer {
  std::array<std::uint8_t, 4096> bytes{};
  std::size_t at = 0, len = 0;
};

}  // namespace

std::optional<KeyTerminal> Open() {
  if (!isatty(STDIN_FILENO)) return std::nullopt;
  auto& s = SavedState();
  {
    std::lock_guard lock(s.mu);
    if (tcgetattr(STDIN_FILENO, &s.original) != 0) return std::nullopt;
    termios raw = s.original;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    // Clearing ISIG makes Ctrl+C arrive as a byte instead of a signal, which is why interrupt
    // raises SIGINT itself.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cflag |= CS8;
    // With VMIN 1 and VTIME 0, a read waits for at least one byte and has no timeout.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return std::nullopt;
    s.raw = true;
  }
  static std::once_flag at_exit;
  // At exit nobody is left to tell that the terminal could not be put back.
  std::call_once(at_exit, [] { std::atexit([] { IgnoreResult(RestoreSaved()); }); });
  auto buf = std::make_shared<Buffer>();
  KeyTerminal t;
  t.read = [buf]() -> Result<std::optional<std::uint8_t>> {
    if (buf->at == buf->len) {
      ssize_t n;
      do {
        n = ::read(STDIN_FILENO, buf->bytes.data(), buf->bytes.size());
      } while (n < 0 && errno == EINTR);
      if (n < 0) return Fail(std::strerror(errno));
      if (n == 0) return std::nullopt;
      buf->at = 0;
      buf->len = static_cast<std::size_t>(n);
    }
    return buf->bytes[buf->at++];
  };
  t.buffered = [buf] { return buf->at < buf->len; };
  t.interrupt = [] { kill(getpid(), SIGINT); };
  t.restore = RestoreSaved;
  return t;
}

}  // namespace lv::keys
