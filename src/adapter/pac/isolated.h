// Evaluating a PAC script in a child process: the parent sends the request, answers the child's name
// lookups under its own count, re-checks the child's answer under its own limits, and enforces the
// time by its own deadline, ending the child when it passes.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "adapter/pac/sandbox.h"
#include "base/context.h"
#include "base/error.h"

namespace lv::pac {

// A started child: its standard input and output, how to end it, and how to wait for its exit code.
struct Child {
  // The parent's ends of the child's standard input, output and error; the caller closes them.
  int in = -1;
  int out = -1;
  int err = -1;
  std::function<void()> end;  // ends the child and everything it started
  // The exit code, or -1. A child that has not exited within a short grace, or by the time the context
  // is done, is ended first.
  std::function<int(const Context&)> wait;
};

using Start = std::function<lv::Result<Child>()>;

#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::chrono::milliseconds kStartAllowance{5000};
#else
inline constexpr std::chrono::milliseconds kStartAllowance{500};
#endif

struct Isolated {
  pac::Start start;
  pac::Sandbox sandbox;  // the limits and ports; its Entries re-reads the child's answer
  std::string program;
  // How long past the budget the child may take before it is ended. A child built with the address
  // sanitizer spends far longer starting (shadow memory, its large evaluation stack), which the budget,
  // counted inside the child from the request on, does not see.
  std::chrono::nanoseconds allowance{kStartAllowance};

  wire::Record Evaluate(const Context& ctx, std::string_view source, const std::string& url,
                        const std::string& host) const;
};

// Starts the program at path (absolute) with the single argument "--pac-sandbox".
Start StartProgram(std::string path);
// The live start: this program's own executable.
Start StartSelf();

}  // namespace lv::pac
