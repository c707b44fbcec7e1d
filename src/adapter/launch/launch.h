// Starting a child process in a clean state, for everything that runs another program: the child
// gets an empty signal mask and default dispositions (this program blocks SIGINT and ignores
// SIGPIPE, and both would otherwise pass across exec), no descriptor beyond the three it is given,
// a process group of its own so the whole tree can be ended at once, and death with its parent.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace lv::launch {

struct Spec {
  std::string Path;                                     // absolute; nothing is looked up on PATH
  std::vector<std::string> Args;                        // after the program name
  std::optional<std::vector<std::string>> Environment;  // "NAME=value"; absent: this process's own
  int Stdin = -1, Stdout = -1, Stderr = -1;             // become the child's 0, 1 and 2
};

struct Child {
  pid_t Pid = -1;  // also the id of its process group
  int PidFd = -1;  // -1 when the platform offers none
};

// Starts the child; a program that cannot be executed is an error here, not an exit code.
Result<Child> Start(const Spec& spec);

// Ends every process of the child's group and the child itself (through its pidfd when there is one).
void EndTree(const Child& child);

}  // namespace lv::launch
