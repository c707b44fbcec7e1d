// Anonymous pipes have no readiness wait: a read with a deadline looks at what the pipe holds, a
// millisecond apart, and reads only what is there. A write waits for the reader; the pipe to the child
// is made large enough for the largest request (see the start of the child).
#include <io.h>
#include <windows.h>

#include <thread>

#include "adapter/file/wide.h"
#include "adapter/pac/stream.h"

namespace lv::pac {

namespace {

HANDLE Handle(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

bool Ended(DWORD err) {
  return err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF || err == ERROR_NO_DATA;
}

}  // namespace

lv::Result<std::size_t> ReadSome(int fd, char* buf, std::size_t n, Deadline deadline) {
  HANDLE h = Handle(fd);
  DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 20));
  if (deadline) {
    for (;;) {
      DWORD ready = 0;
      if (!::PeekNamedPipe(h, nullptr, 0, nullptr, &ready, nullptr)) {
        if (Ended(::GetLastError())) return 0;
        break;  // not a pipe: the read below reports or waits
      }
      if (ready > 0) {
        want = std::min(want, ready);
        break;
      }
      if (std::chrono::steady_clock::now() >= *deadline) return Fail(LineTimedOut());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  DWORD got = 0;
  if (!::ReadFile(h, buf, want, &got, nullptr)) {
    DWORD err = ::GetLastError();
    if (Ended(err)) return 0;
    return Fail(file::WinError("reading failed", "", err).Text());
  }
  return static_cast<std::size_t>(got);
}

lv::Result<std::size_t> WriteSome(int fd, const char* data, std::size_t n, Deadline deadline) {
  if (deadline && std::chrono::steady_clock::now() >= *deadline) return Fail(LineTimedOut());
  DWORD put = 0;
  if (!::WriteFile(Handle(fd), data, static_cast<DWORD>(std::min<std::size_t>(n, 1u << 20)), &put, nullptr))
    return Fail(file::WinError("writing failed", "", ::GetLastError()).Text());
  return static_cast<std::size_t>(put);
}

void CloseStream(int& fd) {
  if (fd >= 0) ::_close(fd);
  fd = -1;
}

}  // namespace lv::pac
