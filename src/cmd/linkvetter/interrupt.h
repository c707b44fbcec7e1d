// Ctrl+C: the first interrupt cancels the run; the second ends the process at once with 130.
// Signals are taken by a waiting thread, never handled inside a signal handler.
#pragma once

#include <functional>
#include <string_view>

namespace lv::cmd {

// Starts the watcher; it lives as long as the process. On Linux it blocks SIGINT in the calling thread
// (and so in every thread it starts later) and waits for it on a thread of its own, so call it before
// any other thread exists; on Windows it is the console control handler for Ctrl+C and Ctrl+Break.
void StartInterruptWatcher(std::function<void(std::string_view)> write_stderr);
// Binds the first interrupt to a cancel function; an empty function releases the binding.
void BindFirstInterrupt(std::function<void()> cancel);
// What the platform's watcher does on each interrupt: the first runs the bound cancel function, the
// second writes one line and ends the process with 130.
void Interrupted(const std::function<void(std::string_view)>& write_stderr);

}  // namespace lv::cmd
