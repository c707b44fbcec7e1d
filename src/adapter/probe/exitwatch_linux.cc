#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "adapter/probe/exitwatch.h"

namespace lv::probe::detail {

void ExitWatch::Watch(pid_t pid, int read_fd, int write_fd) {
  read_fd_ = read_fd;
  thread_ = std::thread([pid, write_fd] {
    siginfo_t info{};
    // WNOWAIT leaves the child a zombie, so its id, and its process group's, stay its own until the
    // runner reaps it.
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    close(write_fd);
  });
}

void ExitWatch::Join() {
  if (thread_.joinable()) thread_.join();
  if (read_fd_ >= 0) close(read_fd_);
  read_fd_ = -1;
}

}  // namespace lv::probe::detail
