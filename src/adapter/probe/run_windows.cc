// The runner on Windows: anonymous pipes read as their bytes arrive, beside a wait on the process.
#include <windows.h>

#include <optional>

#include "adapter/file/wide.h"
#include "adapter/launch/launch.h"
#include "adapter/probe/start.h"

namespace lv::probe::detail {
namespace {

// Room in each pipe, so a child writing in bursts seldom waits for the next look.
constexpr DWORD kPipeSize = 65536;
// How long one look waits on the process when no stream had anything.
constexpr std::chrono::milliseconds kIdle{5};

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

// Reads what the pipe holds now; false once the writing side has closed and nothing is left.
bool Drain(HANDLE pipe, Capped& into, bool& progressed) {
  DWORD ready = 0;
  if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr)) return false;
  if (ready == 0) return true;
  char buf[65536];
  DWORD n = 0;
  if (!::ReadFile(pipe, buf, ready < sizeof buf ? ready : sizeof buf, &n, nullptr)) return false;
  into.Add(buf, n);
  progressed = progressed || n > 0;
  return true;
}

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

  Capped kept[2];
  std::optional<int> code;
  std::optional<Context::Clock::time_point> streams_by;
  std::optional<Error> failure;
  while (h.read[0] != nullptr || h.read[1] != nullptr || !code) {
    if (auto done = ctx.Err()) {
      failure = Stopped(executable, *done);
      break;
    }
    if (!code && (code = launch::Exited(*child, std::chrono::milliseconds(0)))) {
      streams_by = Context::Clock::now() + kWaitDelay;
    }
    if (streams_by && Context::Clock::now() >= *streams_by) {
      failure = LeftOpen(executable);
      break;
    }
    bool progressed = false;
    for (int s = 0; s < 2; ++s) {
      if (h.read[s] != nullptr && !Drain(h.read[s], kept[s], progressed)) Handles::Close(h.read[s]);
    }
    if (progressed) continue;
    if (!code) {
      launch::Exited(*child, kIdle);
    } else {
      ::Sleep(static_cast<DWORD>(kIdle.count()));
    }
  }
  launch::EndTree(*child);
  launch::Release(*child);
  if (failure) return Fail(*failure);
  return Output{std::move(kept[0].kept), std::move(kept[1].kept), *code, kept[0].over || kept[1].over};
}

}  // namespace lv::probe::detail
