// Starting the sandbox child through the clean launcher, with three pipes.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <span>

#include "adapter/dial/wait.h"
#include "adapter/launch/launch.h"
#include "adapter/pac/isolated.h"

namespace lv::pac {

namespace {

// How long a child that has answered may take to exit before it is ended.
constexpr auto kExitGrace = std::chrono::seconds(1);

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

struct Pipes {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  ~Pipes() {
    for (int* p : {in, out, err}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
  }
};

// Waits until the child has exited (its pidfd turns readable), the grace is over, or the context is done.
// Without a pidfd (a kernel before 5.3) the exit cannot be waited on, and the whole grace is given.
void AwaitExit(const Context& ctx, const launch::Child& proc) {
  const auto until = std::chrono::steady_clock::now() + kExitGrace;
  pollfd exit{proc.pid_fd, POLLIN, 0};
  // However the wait ends, the caller asks the process itself next whether it has exited.
  IgnoreResult(dial::WaitFds(ctx, proc.pid_fd >= 0 ? std::span(&exit, 1) : std::span<pollfd>(), until));
}

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Start StartProgram(std::string path) {
  return [path]() -> lv::Result<Child> {
    Pipes p;
    if (::pipe2(p.in, O_CLOEXEC) != 0 || ::pipe2(p.out, O_CLOEXEC) != 0 || ::pipe2(p.err, O_CLOEXEC) != 0) {
      return Fail("could not make the pipes to the sandbox");
    }
    auto started =
        launch::Start(launch::Command{path, {"--pac-sandbox"}, std::nullopt, p.in[0], p.out[1], p.err[1]});
    if (!started) return Fail(started.error());
    for (int fd : {p.in[1], p.out[0], p.err[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto proc = std::make_shared<launch::Child>(*started);
    auto reaped = std::make_shared<int>(-2);
    Child c;
    c.in = p.in[1];
    c.out = p.out[0];
    c.err = p.err[0];
    p.in[1] = p.out[0] = p.err[0] = -1;
    c.end = [proc] { launch::EndTree(*proc); };
    c.wait = [proc, reaped](const Context& ctx) {
      if (*reaped != -2) return *reaped;
      AwaitExit(ctx, *proc);
      int status = 0;
      pid_t done = 0;
      while ((done = ::waitpid(proc->pid, &status, WNOHANG)) < 0 && errno == EINTR) {
      }
      if (done == 0) {
        launch::EndTree(*proc);
        while ((done = ::waitpid(proc->pid, &status, 0)) < 0 && errno == EINTR) {
        }
      }
      if (proc->pid_fd >= 0) ::close(proc->pid_fd);
      proc->pid_fd = -1;
      *reaped = done > 0 ? ExitCode(status) : -1;
      return *reaped;
    };
    return c;
  };
}

Start StartSelf() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return nullptr;
  return StartProgram(std::string(buf, static_cast<std::size_t>(n)));
}

}  // namespace lv::pac
