// The runner on Linux: the pipes waited on together with the child's exit (its pidfd, or an ExitWatch
// where the kernel gives none) and the context's cancellation.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "adapter/dial/wait.h"
#include "adapter/launch/launch.h"
#include "adapter/probe/exitwatch.h"
#include "adapter/probe/start.h"

namespace lv::probe::detail {
namespace {

struct Pipe {
  int read = -1, write = -1;
};

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::optional<Error> MakePipe(Pipe& p) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return Error(fmt::format("could not make a pipe: {}", std::strerror(errno)));
  p = Pipe{fds[0], fds[1]};
  return std::nullopt;
}

// Reads what is ready; false once the stream has closed.
bool Drain(int fd, Capped& into) {
  char buf[65536];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    into.Add(buf, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// The child's exit, once it is known, without reaping it (so its process group id stays its own).
std::optional<int> Exited(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) {
    return std::nullopt;
  }
  return info.si_code == CLD_EXITED ? info.si_status : -1;
}

void Reap(const launch::Child& child) {
  while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (child.pid_fd >= 0) close(child.pid_fd);
}

// What becomes ready once the child has exited: its pidfd, or the watch's descriptor where the kernel
// gave none.
Result<int> ExitFd(const launch::Child& child, ExitWatch& watch) {
  if (child.pid_fd >= 0) return child.pid_fd;
  Pipe told;
  if (auto failed = MakePipe(told)) return Fail(*failed);
  watch.Watch(child.pid, told.read, told.write);
  return watch.Fd();
}

// Reads both streams until each has closed and the child has exited (exit_fd ready), and returns its exit
// code; or why the run stopped first. A stream something else holds open ends the run kWaitDelay after
// the exit.
Result<int> Collect(const Context& ctx, const std::string& executable, pid_t pid, int exit_fd, int (&fds)[2],
                    Capped (&kept)[2]) {
  std::optional<int> code;
  std::optional<Context::Clock::time_point> streams_by;
  for (;;) {
    if (!code && (code = Exited(pid))) streams_by = Context::Clock::now() + kWaitDelay;
    if (fds[0] < 0 && fds[1] < 0 && code) return *code;
    pollfd polled[3];
    std::size_t n = 0;
    for (int fd : fds) {
      if (fd >= 0) polled[n++] = pollfd{fd, POLLIN, 0};
    }
    if (!code) polled[n++] = pollfd{exit_fd, POLLIN, 0};
    auto ready = dial::WaitFds(ctx, std::span(polled, n), streams_by);
    if (!ready) {
      auto done = ctx.Err();
      return Fail(done ? Stopped(executable, *done) : ready.error());
    }
    if (streams_by && Context::Clock::now() >= *streams_by) return Fail(LeftOpen(executable));
    for (std::size_t i = 0; i < n; ++i) {
      for (int s = 0; s < 2; ++s) {
        if (polled[i].fd == fds[s] && polled[i].revents != 0 && !Drain(fds[s], kept[s])) CloseFd(fds[s]);
      }
    }
  }
}

}  // namespace

Result<Output> Start(const Context& ctx, const std::string& executable, const std::vector<std::string>& args,
                     std::optional<std::vector<std::string>> environment) {
  if (!launch::IsAbsolute(executable)) return Fail(NotAbsolute(executable));
  int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0) return Fail(fmt::format("could not open the null device: {}", std::strerror(errno)));
  Pipe out, err;
  auto piped = MakePipe(out);
  if (!piped) piped = MakePipe(err);
  if (piped) {
    CloseFd(null), CloseFd(out.read), CloseFd(out.write);
    return Fail(*piped);
  }
  auto child =
      launch::Start(launch::Command{executable, args, std::move(environment), null, out.write, err.write});
  CloseFd(null), CloseFd(out.write), CloseFd(err.write);
  if (!child) {
    CloseFd(out.read), CloseFd(err.read);
    return Fail(child.error());
  }

  Capped kept[2];
  int fds[2] = {out.read, err.read};
  ExitWatch watch;
  auto exit_fd = ExitFd(*child, watch);
  auto code = exit_fd ? Collect(ctx, executable, child->pid, *exit_fd, fds, kept) : Fail(exit_fd.error());
  launch::EndTree(*child);
  watch.Join();  // the child is gone now
  Reap(*child);
  CloseFd(fds[0]), CloseFd(fds[1]);
  if (!code) return Fail(code.error());
  return Output{std::move(kept[0].kept), std::move(kept[1].kept), *code, kept[0].over || kept[1].over};
}

}  // namespace lv::probe::detail
