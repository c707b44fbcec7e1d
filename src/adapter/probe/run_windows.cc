// The runner on Windows: each anonymous pipe read to its end on a thread of its own, and the process and
// those threads waited on together with the context's cancellation.
#include <windows.h>

#include <atomic>
#include <optional>
#include <span>

#include "adapter/dial/wait.h"
#include "adapter/file/wide.h"
#include "adapter/launch/launch.h"
#include "adapter/probe/start.h"

namespace lv::probe::detail {
namespace {

// Room in each pipe, so a child writing in bursts seldom waits for its reader.
constexpr DWORD kPipeSize = 65536;

struct Handles {
  HANDLE null = nullptr;
  HANDLE read[2] = {nullptr, nullptr};
  HANDLE write[2] = {nullptr, nullptr};
  ~Handles() {
    for (HANDLE h : {null, read[0], read[1], write[0], write[1]}) Close(h);
  }
  static void Close(HANDLE& h) {
    if (h != nullptr) ::CloseHandle(h);
    h = nullptr;
  }
};

// One pipe read to its end on a thread of its own, which is done (its handle signalled) once the
// writing side has closed and nothing is left.
class Reader {
 public:
  explicit Reader(HANDLE pipe) : pipe_(pipe), thread_(::CreateThread(nullptr, 0, Run, this, 0, nullptr)) {}
  ~Reader() { Stop(); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool Started() const { return thread_ != nullptr; }
  HANDLE Thread() const { return thread_; }
  bool Ended() const { return thread_ == nullptr || ::WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0; }
  // Ends the reading now, even of a pipe something left open. A cancel that comes before the thread is
  // inside its read finds nothing to cancel, so it is repeated until the thread is out.
  void Stop() {
    if (thread_ == nullptr) return;
    stop_.store(true);
    while (::WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT) {
      ::CancelSynchronousIo(thread_);
      if (::WaitForSingleObject(thread_, 10) == WAIT_OBJECT_0) break;
    }
    ::CloseHandle(thread_);
    thread_ = nullptr;
  }
  // What was read. After Stop.
  Capped& Kept() { return kept_; }

 private:
  static DWORD WINAPI Run(void* self) {
    auto* r = static_cast<Reader*>(self);
    char buf[65536];
    DWORD n = 0;
    while (!r->stop_.load() && ::ReadFile(r->pipe_, buf, sizeof buf, &n, nullptr)) r->kept_.Add(buf, n);
    return 0;
  }

  HANDLE pipe_;
  Capped kept_;  // the thread's until Stop
  std::atomic<bool> stop_{false};
  HANDLE thread_;
};

}  // namespace

Result<Output> Start(const Context& ctx, const std::string& executable, const std::vector<std::string>& args,
                     std::optional<std::vector<std::string>> environment) {
  if (!launch::IsAbsolute(executable)) return Fail(NotAbsolute(executable));
  Handles h;
  h.null = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h.null == INVALID_HANDLE_VALUE) {
    h.null = nullptr;
    return Fail(file::WinError("open", "the null device", ::GetLastError()));
  }
  for (int s = 0; s < 2; ++s) {
    if (!::CreatePipe(&h.read[s], &h.write[s], nullptr, kPipeSize))
      return Fail(file::WinError("make", "a pipe", ::GetLastError()));
  }
  auto child = launch::Start(
      launch::Command{executable, args, std::move(environment), h.null, h.write[0], h.write[1]});
  Handles::Close(h.null), Handles::Close(h.write[0]), Handles::Close(h.write[1]);
  if (!child) return Fail(child.error());

  Reader readers[2] = {Reader(h.read[0]), Reader(h.read[1])};
  std::optional<int> code;
  std::optional<Context::Clock::time_point> streams_by;
  std::optional<Error> failure;
  if (!readers[0].Started() || !readers[1].Started())
    failure = file::WinError("start", "a thread to read the output", ::GetLastError());
  // Waits on the process and on the readers together, until all are done.
  while (!failure && (!readers[0].Ended() || !readers[1].Ended() || !code)) {
    HANDLE waits[3];
    std::size_t n = 0;
    if (!code) waits[n++] = child->process;
    for (const auto& r : readers) {
      if (!r.Ended()) waits[n++] = r.Thread();
    }
    auto woke = dial::WaitHandles(ctx, std::span(waits, n), streams_by);
    if (!woke) {
      auto done = ctx.Err();
      failure = done ? Stopped(executable, *done) : woke.error();
    } else if (*woke == n) {
      failure = LeftOpen(executable);
    } else if (waits[*woke] == child->process) {
      code = launch::Exited(*child, std::chrono::milliseconds(0)).value_or(-1);
      streams_by = Context::Clock::now() + kWaitDelay;
    }
  }
  launch::EndTree(*child);
  for (auto& r : readers) r.Stop();
  launch::Release(*child);
  if (failure) return Fail(*failure);
  Capped& out = readers[0].Kept();
  Capped& err = readers[1].Kept();
  return Output{std::move(out.kept), std::move(err.kept), *code, out.over || err.over};
}

}  // namespace lv::probe::detail
