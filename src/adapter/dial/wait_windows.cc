#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "adapter/dial/wait.h"

namespace lv::dial {
namespace {

// An event the context's cancellation sets, for as long as one wait lasts.
class Wakeup {
 public:
  explicit Wakeup(const Context& ctx) : ctx_(ctx), event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (event_ != nullptr) {
      HANDLE event = event_;
      hook_ = ctx_.OnCancel([event] { ::SetEvent(event); });
    }
  }
  ~Wakeup() {
    if (event_ == nullptr) return;
    ctx_.DropHook(hook_);  // after this the hook can no longer run, so the event may go
    ::CloseHandle(event_);
  }
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  HANDLE Event() const { return event_; }

 private:
  Context ctx_;
  HANDLE event_;
  Context::HookID hook_ = 0;
};

// The socket's network events signalled to an event object, for as long as one wait lasts. Winsock
// signals a change (data arrived, the connect settled, the peer closed), so the state the socket is
// already in is read separately (levelOf).
class Signal {
 public:
  Signal(SocketHandle s, short events) : socket_(s), event_(::WSACreateEvent()) {
    long mask = FD_CLOSE;
    if (events & POLLIN) mask |= FD_READ | FD_ACCEPT;
    if (events & POLLOUT) mask |= FD_WRITE | FD_CONNECT;
    selected_ = event_ != WSA_INVALID_EVENT && ::WSAEventSelect(s, event_, mask) == 0;
  }
  ~Signal() {
    if (selected_) ::WSAEventSelect(socket_, nullptr, 0);  // the socket stays non-blocking
    if (event_ != WSA_INVALID_EVENT) ::WSACloseEvent(event_);
  }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  bool Ok() const { return selected_; }
  HANDLE Event() const { return event_; }
  // A close or a failed connect signalled since the last call, as poll words; resets the event. The
  // rest (data, room to write, a connect that settled) shows in the socket's state.
  short Ended() const {
    WSANETWORKEVENTS happened{};
    if (::WSAEnumNetworkEvents(socket_, event_, &happened) != 0) return POLLERR;
    short got = 0;
    if ((happened.lNetworkEvents & FD_CONNECT) && happened.iErrorCode[FD_CONNECT_BIT] != 0) got |= POLLERR;
    if (happened.lNetworkEvents & FD_CLOSE) got |= POLLHUP;
    return got;
  }

 private:
  SocketHandle socket_;
  WSAEVENT event_;
  bool selected_ = false;
};

// What the socket is ready for now, without waiting; a failed connect shows as POLLERR.
Result<short> LevelOf(SocketHandle s, short events) {
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  if (events & POLLIN) FD_SET(s, &readable);
  if (events & POLLOUT) FD_SET(s, &writable);
  FD_SET(s, &failed);
  timeval now{0, 0};
  if (::select(0, &readable, &writable, &failed, &now) == SOCKET_ERROR) {
    return Fail(fmt::format("waiting on a socket: {}", SocketErrorText(LastSocketError())));
  }
  short got = 0;
  if (FD_ISSET(s, &readable)) got |= POLLIN;
  if (FD_ISSET(s, &writable)) got |= POLLOUT;
  if (FD_ISSET(s, &failed)) got |= POLLERR;
  return got;
}

// Milliseconds until the context's deadline or until, whichever comes first, rounded up so the last wait
// does not spin; INFINITE without either.
DWORD TimeoutFor(const Context& ctx, Until until) {
  auto left = ctx.Remaining();
  if (until) {
    const auto mine = std::max(*until - Context::Clock::now(), Context::Clock::duration::zero());
    left = left ? std::min(*left, mine) : mine;
  }
  if (!left) return INFINITE;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(*left).count();
  return static_cast<DWORD>(std::clamp<long long>(ms, 0, INFINITE - 1));
}

Error WaitFailed(std::string_view what) {
  return Error(fmt::format("waiting on {}: {}", what, SocketErrorText(static_cast<int>(::GetLastError()))));
}

}  // namespace

// One waiter per socket at a time: Winsock keeps one event selection per socket.
Result<short> WaitFd(const Context& ctx, SocketHandle fd, short events) {
  Wakeup wake(ctx);
  if (wake.Event() == nullptr) {
    return Fail(fmt::format("no wakeup event could be made: {}",
                            SocketErrorText(static_cast<int>(::GetLastError()))));
  }
  Signal signal(fd, events);
  if (!signal.Ok()) return Fail(fmt::format("waiting on a socket: {}", SocketErrorText(LastSocketError())));
  short ended = 0;  // a close or a failure signalled, which the socket's state may not show
  for (;;) {
    if (auto err = ctx.Err()) return Fail(*err);
    auto level = LevelOf(fd, events);
    if (!level) return Fail(level.error());
    if ((*level | ended) != 0) return static_cast<short>(*level | ended);
    const HANDLE handles[2] = {signal.Event(), wake.Event()};
    const DWORD woke = ::WaitForMultipleObjects(2, handles, FALSE, TimeoutFor(ctx, std::nullopt));
    if (woke == WAIT_FAILED) return Fail(WaitFailed("a socket"));
    if (woke == WAIT_OBJECT_0) ended = signal.Ended();
  }
}

Result<std::size_t> WaitHandles(const Context& ctx, std::span<const HANDLE> handles, Until until) {
  Wakeup wake(ctx);
  if (wake.Event() == nullptr) {
    return Fail(fmt::format("no wakeup event could be made: {}",
                            SocketErrorText(static_cast<int>(::GetLastError()))));
  }
  if (handles.size() >= MAXIMUM_WAIT_OBJECTS) return Fail("waiting on more handles than the system allows");
  std::vector<HANDLE> all(handles.begin(), handles.end());
  all.push_back(wake.Event());
  for (;;) {
    if (auto err = ctx.Err()) return Fail(*err);
    const DWORD timeout = TimeoutFor(ctx, until);
    const DWORD woke = ::WaitForMultipleObjects(static_cast<DWORD>(all.size()), all.data(), FALSE, timeout);
    if (woke == WAIT_FAILED) return Fail(WaitFailed("a handle"));
    if (woke >= WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + handles.size()) return woke - WAIT_OBJECT_0;
    if (woke >= WAIT_ABANDONED_0 && woke < WAIT_ABANDONED_0 + handles.size()) return woke - WAIT_ABANDONED_0;
    if (woke == WAIT_TIMEOUT && timeout == 0 && until && Context::Clock::now() >= *until)
      return handles.size();
  }
}

}  // namespace lv::dial
