// Starting the sandbox child through the clean launcher, with three pipes whose parent ends become
// C runtime descriptors.
#include <winsock2.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <memory>
#include <span>

#include "adapter/dial/wait.h"
#include "adapter/file/wide.h"
#include "adapter/launch/launch.h"
#include "adapter/pac/isolated.h"
#include "adapter/pac/serve.h"

namespace lv::pac {

namespace {

// How long a child that has answered may take to exit before it is ended.
constexpr auto kExitGrace = std::chrono::seconds(1);
// How long an ended child may take to be gone.
constexpr auto kEndWait = std::chrono::seconds(10);
// Room in the pipe to the child for the largest request (a script of the largest size, in Base64, and the
// rest), so that writing it never waits on a child that has not started reading.
constexpr DWORD kRequestRoom = 2u << 20;

struct Pipe {
  HANDLE read = nullptr, write = nullptr;
};

void CloseAll(std::initializer_list<HANDLE> handles) {
  for (HANDLE h : handles) {
    if (h != nullptr) ::CloseHandle(h);
  }
}

// The child's handles, closed (and whatever is left of its job ended) when the last user lets go.
struct Owned {
  launch::Child child;
  int code = -2;  // -2 until waited for
  ~Owned() { launch::Release(child); }
};

int Descriptor(HANDLE h, int flags) {
  return ::_open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
}

}  // namespace

Start StartProgram(std::string path) {
  return [path]() -> lv::Result<Child> {
    Pipe in, out, err;
    if (!::CreatePipe(&in.read, &in.write, nullptr, kRequestRoom) ||
        !::CreatePipe(&out.read, &out.write, nullptr, 0) ||
        !::CreatePipe(&err.read, &err.write, nullptr, 0)) {
      CloseAll({in.read, in.write, out.read, out.write, err.read, err.write});
      return Fail("could not make the pipes to the sandbox");
    }
    auto started =
        launch::Start(launch::Command{path, {"--pac-sandbox"}, std::nullopt, in.read, out.write, err.write});
    CloseAll({in.read, out.write, err.write});
    if (!started) {
      CloseAll({in.write, out.read, err.read});
      return Fail(started.error());
    }
    auto proc = std::make_shared<Owned>();
    proc->child = *started;
    Child c;
    c.in = Descriptor(in.write, _O_WRONLY);
    c.out = Descriptor(out.read, _O_RDONLY);
    c.err = Descriptor(err.read, _O_RDONLY);
    c.end = [proc] { launch::EndTree(proc->child); };
    c.wait = [proc](const Context& ctx) {
      if (proc->code != -2) return proc->code;
      const HANDLE process = proc->child.process;
      // However the wait ends, the process itself is asked next whether it has exited.
      IgnoreResult(
          dial::WaitHandles(ctx, std::span(&process, 1), std::chrono::steady_clock::now() + kExitGrace));
      auto code = launch::Exited(proc->child, std::chrono::milliseconds(0));
      if (!code) {
        launch::EndTree(proc->child);
        code = launch::Exited(proc->child, kEndWait);
      }
      proc->code = code.value_or(-1);
      // The child's job ends a process past its user time with ERROR_NOT_ENOUGH_QUOTA: the script ran
      // past its time as surely as when the watchdog ends it.
      if (proc->code == static_cast<int>(ERROR_NOT_ENOUGH_QUOTA)) proc->code = kWatchdogTime;
      return proc->code;
    };
    return c;
  };
}

Start StartSelf() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return nullptr;
    if (n < self.size()) {
      self.resize(n);
      return StartProgram(file::Narrow(self));
    }
    self.resize(self.size() * 2);
  }
}

}  // namespace lv::pac
