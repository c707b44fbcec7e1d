#include <windows.h>

#include "cmd/linkvetter/interrupt.h"

namespace lv::cmd {
namespace {

std::function<void(std::string_view)> writer;

// The system calls this on a thread of its own for each console event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  Interrupted(writer);
  return TRUE;
}

}  // namespace

void StartInterruptWatcher(std::function<void(std::string_view)> write_stderr) {
  writer = std::move(write_stderr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace lv::cmd
