// Test support: the children the runner's tests start, made by each platform's own means - a shell
// on Linux (run_linux_test.cc), the helper program on Windows (run_windows_test.cc) - so the cases
// that are the same everywhere are written once, in run_test.cc.
#pragma once

#include <chrono>
#include <string>

#include "adapter/probe/run.h"
#include "base/context.h"

namespace lv::probe::child {

// How long the platform's children take: Windows starts processes slowly, and Wine slower still.
struct Pace {
  std::chrono::milliseconds tree_deadline;  // enough for a child to start its grandchild
  std::chrono::milliseconds tree_gone;      // within which a stopped child and grandchild are gone
  std::chrono::seconds linger_bound;        // the most a run whose child lingers may take
};
extern const Pace kPace;

// The path the runner's sentences name these children by.
std::string Program();

// Writes that many bytes to standard output and "err\n" to standard error, and exits with 3.
Result<Output> Flood(const Context& ctx, std::size_t bytes);
// Writes 300000 bytes to each stream at the same time, then "end" to standard output, and exits with 0.
Result<Output> Both(const Context& ctx);
// Writes nothing and waits five minutes.
Result<Output> Silent(const Context& ctx);
// Exits at once and leaves a process behind that holds both streams open.
Result<Output> Linger(const Context& ctx);
// Starts a grandchild that waits a minute, writes "<grandchild id> <own id>" to the file, and waits
// too, deaf to a polite request to end where the platform has one.
Result<Output> Tree(const Context& ctx, const std::string& ids_file);
// Whether the process is running, and not only waiting to be reaped.
bool Running(unsigned long id);

}  // namespace lv::probe::child
