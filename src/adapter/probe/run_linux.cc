// The runner on Linux: the pipes waited on together with the child's pidfd and the context's
// cancellation.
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

// When the wait has to end by itself: when the streams' time is up once the child is gone, or, without a
// pidfd to tell of its exit (a kernel before 5.3), soon enough to look for the exit again.
dial::Until WakeBy(const launch::Child& child, const std::optional<int>& code,
                   const std::optional<Context::Clock::time_point>& streams_by) {
  constexpr auto kExitLook = std::chrono::milliseconds(10);
  if (!code && child.pid_fd < 0) return Context::Clock::now() + kExitLook;
  return streams_by;
}

void Reap(const launch::Child& child) {
  while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (child.pid_fd >= 0) close(child.pid_fd);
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
  std::optional<int> code;
  std::optional<Context::Clock::time_point> streams_by;
  std::optional<Error> failure;
  for (;;) {
    if (!code && (code = Exited(child->pid))) streams_by = Context::Clock::now() + kWaitDelay;
    if (fds[0] < 0 && fds[1] < 0 && code) break;
    pollfd polled[3];
    std::size_t n = 0;
    for (int fd : fds) {
      if (fd >= 0) polled[n++] = pollfd{fd, POLLIN, 0};
    }
    if (!code && child->pid_fd >= 0) polled[n++] = pollfd{child->pid_fd, POLLIN, 0};
    auto ready = dial::WaitFds(ctx, std::span(polled, n), WakeBy(*child, code, streams_by));
    if (!ready) {
      auto done = ctx.Err();
      failure = done ? Stopped(executable, *done) : ready.error();
      break;
    }
    if (streams_by && Context::Clock::now() >= *streams_by) {
      failure = LeftOpen(executable);
      break;
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (int s = 0; s < 2; ++s) {
        if (polled[i].fd == fds[s] && polled[i].revents != 0 && !Drain(fds[s], kept[s])) CloseFd(fds[s]);
      }
    }
  }
  launch::EndTree(*child);
  Reap(*child);
  CloseFd(fds[0]), CloseFd(fds[1]);
  if (failure) return Fail(*failure);
  return Output{std::move(kept[0].kept), std::move(kept[1].kept), *code, kept[0].over || kept[1].over};
}

}  // namespace lv::probe::detail
