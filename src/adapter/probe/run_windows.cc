// The runner on Windows: each output stream a named pipe read with overlapped reads, whose events are
// waited on together with the process and the context's cancellation.
// Winsock's header first: the shared wait brings it in, and windows.h would otherwise bring the old one.
#include <winsock2.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "adapter/dial/wait.h"
#include "adapter/file/wide.h"
#include "adapter/launch/launch.h"
#include "adapter/probe/start.h"

namespace lv::probe::detail {
namespace {

// Room in each pipe, and what one read takes at most.
constexpr DWORD kPipeSize = 65536;

// A pipe name no other pipe has: this process's id and a count of the pipes it made.
std::wstring UniquePipeName() {
  static std::atomic<unsigned long> made{0};
  return L"\\\\.\\pipe\\linkvetter-probe-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(made++);
}

void CloseOnce(HANDLE& h) {
  if (h != nullptr) ::CloseHandle(h);
  h = nullptr;
}

// What the child is given: standard input from the null device and the writing ends of its two pipes.
struct Given {
  HANDLE null = nullptr;
  HANDLE write[2] = {nullptr, nullptr};
  ~Given() { Close(); }
  void Close() { CloseOnce(null), CloseOnce(write[0]), CloseOnce(write[1]); }
};

// One output stream of the child: the reading end of a named pipe, with one overlapped read in flight at
// a time, whose finish signals Event(). Anonymous pipes cannot be read that way, hence the name.
class Stream {
 public:
  Stream() = default;
  ~Stream() {
    if (pending_) {
      // The system writes into the buffer until the read is over, so it is cancelled and waited out.
      ::CancelIoEx(pipe_, &overlapped_);
      DWORD n = 0;
      ::GetOverlappedResult(pipe_, &overlapped_, &n, TRUE);
    }
    CloseOnce(pipe_), CloseOnce(event_);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Makes the pipe and starts the first read; write becomes the child's end, which this process does not
  // let its own children inherit (the launcher passes the child a copy of its own).
  std::optional<Error> Open(HANDLE& write) {
    const std::wstring name = UniquePipeName();
    // One instance, which this call must be the first to make, and whose one connection is taken at once
    // below: nothing else can stand in for either end.
    pipe_ = ::CreateNamedPipeW(name.c_str(),
                               PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                               1, 0, kPipeSize, 0, nullptr);
    if (pipe_ == INVALID_HANDLE_VALUE) {
      pipe_ = nullptr;
      return file::WinError("make", "a pipe", ::GetLastError());
    }
    // The access an anonymous pipe's writing end has, so the child sees what it would see with one.
    write = ::CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr);
    if (write == INVALID_HANDLE_VALUE) {
      write = nullptr;
      return file::WinError("make", "a pipe", ::GetLastError());
    }
    event_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event_ == nullptr) return file::WinError("make", "an event", ::GetLastError());
    overlapped_.hEvent = event_;
    buffer_ = std::make_unique<char[]>(kPipeSize);
    Step();
    return std::nullopt;
  }

  HANDLE Event() const { return event_; }
  // Whether the writing side has closed and every byte it wrote has been read.
  bool Ended() const { return ended_; }
  Capped& Kept() { return kept_; }

  // Takes what the read in flight brought, if it has finished, and starts the next. A read that finishes
  // at once signals the event all the same, so the next wait returns at once and comes back here.
  void Step() {
    if (ended_) return;
    if (pending_) {
      DWORD n = 0;
      if (!::GetOverlappedResult(pipe_, &overlapped_, &n, FALSE)) {
        if (::GetLastError() == ERROR_IO_INCOMPLETE) return;
        pending_ = false, ended_ = true;  // the pipe is broken: its writers are gone and it is empty
        return;
      }
      pending_ = false;
      kept_.Add(buffer_.get(), n);
    }
    // The read resets the event as it starts.
    if (!::ReadFile(pipe_, buffer_.get(), kPipeSize, nullptr, &overlapped_) &&
        ::GetLastError() != ERROR_IO_PENDING) {
      ended_ = true;
      return;
    }
    pending_ = true;
  }

 private:
  HANDLE pipe_ = nullptr;
  HANDLE event_ = nullptr;
  OVERLAPPED overlapped_{};
  std::unique_ptr<char[]> buffer_;  // the system's to fill while a read is pending
  bool pending_ = false;
  bool ended_ = false;
  Capped kept_;
};

// Reads both streams until each has ended and the child has exited, and returns its exit code; or why
// the run stopped first. After the exit the streams are still read to their ends, since what the child
// wrote last may still be in the pipes; a stream something else holds open ends the run kWaitDelay on.
Result<int> Collect(const Context& ctx, const std::string& executable, const launch::Child& child,
                    Stream (&streams)[2]) {
  std::optional<int> code;
  std::optional<Context::Clock::time_point> streams_by;
  while (!code || !streams[0].Ended() || !streams[1].Ended()) {
    HANDLE waits[3];
    std::size_t n = 0;
    // The process first: the wait names the first handle signalled, and a stream that is always ready
    // must not hide the exit.
    if (!code) waits[n++] = child.process;
    for (const auto& s : streams) {
      if (!s.Ended()) waits[n++] = s.Event();
    }
    auto woke = dial::WaitHandles(ctx, std::span<const HANDLE>(waits, n), streams_by);
    if (!woke) {
      auto done = ctx.Err();
      return Fail(done ? Stopped(executable, *done) : woke.error());
    }
    if (!code && *woke == 0) {
      code = launch::Exited(child, std::chrono::milliseconds(0)).value_or(-1);
      streams_by = Context::Clock::now() + kWaitDelay;
    }
    for (auto& s : streams) s.Step();
    const bool open = !streams[0].Ended() || !streams[1].Ended();
    if (open && streams_by && Context::Clock::now() >= *streams_by) return Fail(LeftOpen(executable));
  }
  return *code;
}

}  // namespace

Result<Output> Start(const Context& ctx, const std::string& executable, const std::vector<std::string>& args,
                     std::optional<std::vector<std::string>> environment) {
  if (!launch::IsAbsolute(executable)) return Fail(NotAbsolute(executable));
  Given given;
  given.null = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             0, nullptr);
  if (given.null == INVALID_HANDLE_VALUE) {
    given.null = nullptr;
    return Fail(file::WinError("open", "the null device", ::GetLastError()));
  }
  Stream streams[2];
  for (int s = 0; s < 2; ++s) {
    if (auto failed = streams[s].Open(given.write[s])) return Fail(*failed);
  }
  auto child = launch::Start(
      launch::Command{executable, args, std::move(environment), given.null, given.write[0], given.write[1]});
  given.Close();  // the child has copies of its own; the pipes end when its side lets go of them
  if (!child) return Fail(child.error());

  auto code = Collect(ctx, executable, *child, streams);
  launch::EndTree(*child);
  launch::Release(*child);
  if (!code) return Fail(code.error());
  Capped& out = streams[0].Kept();
  Capped& err = streams[1].Kept();
  return Output{std::move(out.kept), std::move(err.kept), *code, out.over || err.over};
}

}  // namespace lv::probe::detail
