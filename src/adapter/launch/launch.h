// Starting a child process in a clean state, for everything that runs another program.
//
// On Linux the child gets an empty signal mask and default dispositions (this program blocks SIGINT and
// ignores SIGPIPE, and both would otherwise pass across exec), no descriptor beyond the three it is
// given, a process group of its own so the whole tree can be ended at once, and death with its parent.
//
// On Windows the child is started by its absolute path (the command line only carries the arguments,
// quoted so that the child's parser reads back exactly the list given), inherits no handle beyond the
// three it is given, has no console window, and starts inside a job object that ends everything in it
// when the job is closed; the tree is ended through the job and a walk of the process snapshot.
#pragma once

#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lv::launch {

#if defined(_WIN32)
using Stream = void*;  // a HANDLE; null: none
inline constexpr Stream kNoStream = nullptr;
#else
using Stream = int;  // a file descriptor; -1: none
inline constexpr Stream kNoStream = -1;
#endif

// What to start: the program, its arguments and environment, and the three streams it is given.
struct Command {
  std::string path;                                     // absolute; nothing is looked up on PATH
  std::vector<std::string> args;                        // after the program name
  std::optional<std::vector<std::string>> environment;  // "NAME=value"; absent: this process's own
  Stream stdin_stream = kNoStream, stdout_stream = kNoStream,
         stderr_stream = kNoStream;  // the child's three streams
};

#if defined(_WIN32)
struct Child {
  void* process = nullptr;  // the process handle
  void* job = nullptr;      // the job it was started in; null when the platform refused one
  unsigned long pid = 0;
};
#else
struct Child {
  pid_t pid = -1;   // also the id of its process group
  int pid_fd = -1;  // -1 when the platform offers none
};
#endif

// Whether path is absolute on this platform: "/..." here on POSIX; a drive path "C:\..." or a UNC path on
// Windows (a drive-relative "C:x" or a rooted "\x" is not).
bool IsAbsolute(std::string_view path);

// This process's environment as "NAME=value" entries (UTF-8).
std::vector<std::string> Environment();

// Starts the child; a program that cannot be executed is an error here, not an exit code.
Result<Child> Start(const Command& command);

// Ends every process of the child's tree and the child itself.
void EndTree(const Child& child);

#if defined(_WIN32)
// The exit code once the child is gone, waiting at most wait for that.
std::optional<int> Exited(const Child& child, std::chrono::milliseconds wait);
// Closes the handles; whatever is still running in the job ends with it.
void Release(Child& child);
#endif

}  // namespace lv::launch
