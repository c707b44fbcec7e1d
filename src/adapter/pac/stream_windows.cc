// Anonymous pipes cannot be waited on for readiness. A read finds what the pipe holds and takes it; when
// there is nothing yet, the read is made on a helper thread, and this thread waits for that one, the
// deadline and the context together; a read given up on is cancelled. A write waits for the reader; the
// pipe to the child is made large enough for the largest request (see the start of the child).
#include <winsock2.h>

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <span>

#include "adapter/dial/wait.h"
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

// One blocking read and how it went.
struct Read {
  HANDLE pipe;
  char* buf;
  DWORD want;
  DWORD got = 0;
  DWORD err = ERROR_SUCCESS;  // ERROR_SUCCESS when it succeeded

  void Run() {
    if (!::ReadFile(pipe, buf, want, &got, nullptr)) err = ::GetLastError();
  }
  lv::Result<std::size_t> Outcome() const {
    if (err == ERROR_SUCCESS) return static_cast<std::size_t>(got);
    if (Ended(err)) return 0;
    return Fail(file::WinError("reading failed", "", err).Text());
  }
};

DWORD WINAPI RunRead(void* read) {
  static_cast<Read*>(read)->Run();
  return 0;
}

// Reads on a helper thread while waiting for it, the deadline and the context.
lv::Result<std::size_t> ReadWaiting(const Context& ctx, Read& r, Deadline deadline) {
  HANDLE thread = ::CreateThread(nullptr, 0, RunRead, &r, 0, nullptr);
  if (thread == nullptr) return Fail(file::WinError("reading failed", "", ::GetLastError()).Text());
  auto woke = dial::WaitHandles(ctx, std::span(&thread, 1), deadline);
  if (!woke || *woke != 0) {
    // Given up. A cancel that comes before the helper is inside its read finds nothing to cancel, so it
    // is repeated until the helper is out.
    do {
      ::CancelSynchronousIo(thread);
    } while (::WaitForSingleObject(thread, 10) == WAIT_TIMEOUT);
  }
  ::CloseHandle(thread);
  // Bytes that came as the read was given up are still the caller's.
  if (woke && *woke == 0) return r.Outcome();
  if (r.err == ERROR_SUCCESS && r.got > 0) return static_cast<std::size_t>(r.got);
  if (!woke) return Fail(woke.error());
  return Fail(LineTimedOut());
}

}  // namespace

lv::Result<std::size_t> ReadSome(const Context& ctx, int fd, char* buf, std::size_t n, Deadline deadline) {
  if (auto done = ctx.Err()) return Fail(*done);
  Read r{Handle(fd), buf, static_cast<DWORD>(std::min<std::size_t>(n, 1u << 20))};
  DWORD ready = 0;
  if (!::PeekNamedPipe(r.pipe, nullptr, 0, nullptr, &ready, nullptr)) {
    if (Ended(::GetLastError())) return 0;
    r.Run();  // not a pipe: the read reports or waits
    return r.Outcome();
  }
  if (ready > 0) {
    r.want = std::min(r.want, ready);
    r.Run();
    return r.Outcome();
  }
  if (deadline && std::chrono::steady_clock::now() >= *deadline) return Fail(LineTimedOut());
  return ReadWaiting(ctx, r, deadline);
}

lv::Result<std::size_t> WriteSome(const Context& ctx, int fd, const char* data, std::size_t n,
                                  Deadline deadline) {
  if (auto done = ctx.Err()) return Fail(*done);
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
