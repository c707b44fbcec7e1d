// Where the kernel gives no pidfd (Linux before 5.3), a descriptor that tells of a child's exit all the
// same, so the runner waits on it beside the child's streams. Waiting for SIGCHLD instead would take a
// handler, or the signal blocked on every thread, for the whole process; here a thread of the watch's own
// waits for the exit without reaping the child, and then closes the writing end of a pipe, which poll
// sees as a hang-up on the reading end.
#pragma once

#include <sys/types.h>

#include <thread>

namespace lv::probe::detail {

class ExitWatch {
 public:
  ExitWatch() = default;
  ~ExitWatch() { Join(); }
  ExitWatch(const ExitWatch&) = delete;
  ExitWatch& operator=(const ExitWatch&) = delete;

  // Starts watching the child, which must be this process's own and not yet reaped; takes both ends of
  // the pipe (made close-on-exec by the caller).
  void Watch(pid_t pid, int read_fd, int write_fd);
  // Ready for reading (a hang-up) once the child has exited; -1 while nothing is watched.
  int Fd() const { return read_fd_; }
  // Waits for the thread and closes the pipe. Only once the child is gone, exited or ended by the caller:
  // until then the thread waits.
  void Join();

 private:
  int read_fd_ = -1;
  std::thread thread_;
};

}  // namespace lv::probe::detail
