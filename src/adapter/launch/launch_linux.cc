#include "adapter/launch/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

extern char** environ;

namespace lv::launch {
namespace {

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// The C library keeps the first real-time signals for itself and refuses to change them through
// sigaction, yet an ignored disposition of theirs passes through exec like any other; the kernel's own
// call resets them too.
void ResetReservedSignals() {
  struct KernelAction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
  } dfl{SIG_DFL, 0, nullptr, 0};
  for (int sig = 32; sig < SIGRTMIN; ++sig) syscall(SYS_rt_sigaction, sig, &dfl, nullptr, sizeof(dfl.mask));
}

// Between fork and exec only async-signal-safe calls are made; a failure is reported through the
// error pipe as the errno value.
[[noreturn]] void BecomeChild(const Command& command, char** argv, char** envp, int report, pid_t parent,
                              int fd_limit) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
  }
  ResetReservedSignals();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the parent died before the request took hold
  int fds[3] = {command.stdin_stream, command.stdout_stream, command.stderr_stream};
  bool ready = true;
  for (int target = 0; target < 3 && ready; ++target) ready = dup2(fds[target], target) >= 0;
  if (ready) {
    // Everything else closes; the error pipe closes on exec through its close-on-exec flag.
    unsigned keep = static_cast<unsigned>(report);
    bool closed = (keep == 3 || syscall(SYS_close_range, 3u, keep - 1, 0) == 0) &&
                  syscall(SYS_close_range, keep + 1, ~0u, 0) == 0;
    for (int fd = 3; !closed && fd < fd_limit; ++fd) {
      if (fd != report) close(fd);
    }
    execve(command.path.c_str(), argv, envp);
  }
  int e = errno;
  [[maybe_unused]] auto n = write(report, &e, sizeof e);
  _exit(127);
}

}  // namespace

bool IsAbsolute(std::string_view path) {
  return path.starts_with('/');
}

std::vector<std::string> Environment() {
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) entries.emplace_back(*e);
  return entries;
}

Result<Child> Start(const Command& command) {
  std::vector<std::string> args{command.path};
  args.insert(args.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env = command.environment ? *command.environment : Environment();
  auto argv = PointersTo(args);
  auto envp = PointersTo(env);
  rlimit lim{};
  int fd_limit =
      getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < 65536 ? static_cast<int>(lim.rlim_cur) : 65536;

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    return Fail(fmt::format("could not start {}: {}", command.path, std::strerror(errno)));
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    close(report[0]);
    close(report[1]);
    return Fail(fmt::format("could not start {}: {}", command.path, std::strerror(e)));
  }
  if (pid == 0) {
    close(report[0]);
    BecomeChild(command, argv.data(), envp.data(), report[1], parent, fd_limit);
  }
  close(report[1]);
  setpgid(pid, pid);  // also here, so the group exists whichever side runs first
  Child child{pid, static_cast<int>(syscall(SYS_pidfd_open, pid, 0))};
  int child_errno = 0;
  ssize_t got;
  do {
    got = read(report[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (child.pid_fd >= 0) close(child.pid_fd);
    return Fail(fmt::format("could not start {}: {}", command.path, std::strerror(child_errno)));
  }
  return child;
}

void EndTree(const Child& child) {
  if (child.pid <= 0) return;
  kill(-child.pid, SIGKILL);
  if (child.pid_fd >= 0) {
    syscall(SYS_pidfd_send_signal, child.pid_fd, SIGKILL, nullptr, 0);
  } else {
    kill(child.pid, SIGKILL);
  }
}

}  // namespace lv::launch
