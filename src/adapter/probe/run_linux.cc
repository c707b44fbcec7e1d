// The runner on Linux: pipes polled together with the child's pidfd.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "adapter/launch/launch.h"
#include "adapter/probe/start.h"

namespace lv::probe::detail {
namespace {

struct Pipe {
  int read = -1, write = -1;
};

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::optional<Error> makePipe(Pipe& p) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return Error(fmt::format("could not make a pipe: {}", std::strerror(errno)));
  p = Pipe{fds[0], fds[1]};
  return std::nullopt;
}

// Reads what is ready; false once the stream has closed.
bool drain(int fd, Capped& into) {
  char buf[65536];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    into.Add(buf, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// The child's exit, once it is known, without reaping it (so its process group id stays its own).
std::optional<int> exited(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) {
    return std::nullopt;
  }
  return info.si_code == CLD_EXITED ? info.si_status : -1;
}

void reap(const launch::Child& child) {
  while (waitpid(child.Pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (child.PidFd >= 0) close(child.PidFd);
}

}  // namespace

Result<Output> Start(const Context& ctx, const std::string& executable, const std::vector<std::string>& args,
                     std::optional<std::vector<std::string>> environment) {
  if (!launch::IsAbsolute(executable)) return Fail(NotAbsolute(executable));
  int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0) return Fail(fmt::format("could not open the null device: {}", std::strerror(errno)));
  Pipe out, err;
  auto piped = makePipe(out);
  if (!piped) piped = makePipe(err);
  if (piped) {
    closeFd(null), closeFd(out.read), closeFd(out.write);
    return Fail(*piped);
  }
  auto child =
      launch::Start(launch::Spec{executable, args, std::move(environment), null, out.write, err.write});
  closeFd(null), closeFd(out.write), closeFd(err.write);
  if (!child) {
    closeFd(out.read), closeFd(err.read);
    return Fail(child.error());
  }

  Capped kept[2];
  int fds[2] = {out.read, err.read};
  std::optional<int> code;
  std::optional<Context::Clock::time_point> streamsBy;
  std::optional<Error> failure;
  while (fds[0] >= 0 || fds[1] >= 0 || !code) {
    if (auto done = ctx.Err()) {
      failure = Stopped(executable, *done);
      break;
    }
    if (!code && (code = exited(child->Pid))) streamsBy = Context::Clock::now() + WaitDelay;
    if (streamsBy && Context::Clock::now() >= *streamsBy) {
      failure = LeftOpen(executable);
      break;
    }
    pollfd polled[3];
    nfds_t n = 0;
    for (int fd : fds) {
      if (fd >= 0) polled[n++] = pollfd{fd, POLLIN, 0};
    }
    if (!code && child->PidFd >= 0) polled[n++] = pollfd{child->PidFd, POLLIN, 0};
    poll(polled, n, 10);
    for (nfds_t i = 0; i < n; ++i) {
      for (int s = 0; s < 2; ++s) {
        if (polled[i].fd == fds[s] && polled[i].revents != 0 && !drain(fds[s], kept[s])) closeFd(fds[s]);
      }
    }
  }
  launch::EndTree(*child);
  reap(*child);
  closeFd(fds[0]), closeFd(fds[1]);
  if (failure) return Fail(*failure);
  return Output{std::move(kept[0].kept), std::move(kept[1].kept), *code, kept[0].over || kept[1].over};
}

}  // namespace lv::probe::detail
