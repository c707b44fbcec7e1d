#include <pthread.h>
#include <signal.h>

#include <thread>

#include "cmd/linkvetter/interrupt.h"

namespace lv::cmd {

void StartInterruptWatcher(std::function<void(std::string_view)> write_stderr) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, write = std::move(write_stderr)] {
    for (;;) {
      int sig = 0;
      if (sigwait(&set, &sig) != 0 || sig != SIGINT) continue;
      Interrupted(write);
    }
  }).detach();
}

}  // namespace lv::cmd
