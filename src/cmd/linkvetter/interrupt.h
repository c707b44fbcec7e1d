// Ctrl+C: the first interrupt cancels the run; the second ends the process at once with 130.
// Signals are taken by a waiting thread, never handled inside a signal handler.
#pragma once

#include <functional>
#include <string_view>

namespace lv::cmd {

// Blocks SIGINT in the calling thread (and so in every thread it starts later) and starts the
// watcher. Call before any other thread exists. The watcher lives as long as the process.
void StartInterruptWatcher(std::function<void(std::string_view)> writeStderr);
// Binds the first interrupt to a cancel function; an empty function releases the binding.
void BindFirstInterrupt(std::function<void()> cancel);

}  // namespace lv::cmd
