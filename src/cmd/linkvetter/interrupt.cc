#include "cmd/linkvetter/interrupt.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "cmd/linkvetter/fault.h"

namespace lv::cmd {
namespace {

std::mutex mu;
std::function<void()> firstCancel;

}  // namespace

void BindFirstInterrupt(std::function<void()> cancel) {
  std::lock_guard lock(mu);
  firstCancel = std::move(cancel);
}

void StartInterruptWatcher(std::function<void(std::string_view)> writeStderr) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, write = std::move(writeStderr)] {
    for (int seen = 0;;) {
      int sig = 0;
      if (sigwait(&set, &sig) != 0 || sig != SIGINT) continue;
      if (++seen == 1) {
        std::function<void()> cancel;
        {
          std::lock_guard lock(mu);
          cancel = firstCancel;
        }
        if (cancel) cancel();
        continue;
      }
      write(fmt::format("{}: interrupted again, leaving at once - no report was produced\n", kProgram));
      _exit(130);
    }
  }).detach();
}

}  // namespace lv::cmd
