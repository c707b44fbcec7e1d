// An ECMAScript interpreter for one evaluation: a fresh heap with its own global environment, a
// memory ceiling, a call-stack limit, an embedder's clock and random numbers, global functions of the
// embedder, and an interruption that another thread may raise. Nothing of one engine survives it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lv::interp {

// Why running code was interrupted.
enum class Limit { kNone = 0, kTime = 1, kMemory = 2 };

// One argument as a global function of the embedder receives it.
struct Arg {
  bool is_text = false;
  std::string text;         // the string, or the value's text form for any other value
  std::int64_t number = 0;  // the value's integer conversion (0 for a string)
};

enum class ReplyKind { kNull, kBool, kInt, kText, kTypeError };

// What a global function of the embedder gives back.
struct Reply {
  ReplyKind kind = ReplyKind::kNull;
  bool boolean = false;
  std::int64_t integer = 0;
  std::string text;  // the string, or the TypeError's message

  static Reply Null() { return {}; }
  static Reply Of(bool b) { return {ReplyKind::kBool, b, 0, {}}; }
  static Reply Of(std::int64_t n) { return {ReplyKind::kInt, false, n, {}}; }
  static Reply Of(std::string s) { return {ReplyKind::kText, false, 0, std::move(s)}; }
  static Reply Error(std::string message) { return {ReplyKind::kTypeError, false, 0, std::move(message)}; }
};

using Native = std::function<Reply(const std::vector<Arg>&)>;

enum class FailureKind { kNone, kInterrupted, kStackOverflow, kThrown };

// How running code ended when it did not end well.
struct Failure {
  FailureKind kind = FailureKind::kNone;
  interp::Limit limit = interp::Limit::kNone;  // for Interrupted
  // For Thrown: the value as text (at most kMaxDescription bytes of it), then " at " and the first
  // frame that is not native, when there is one.
  std::string description;
};

// The most of a thrown value's text a failure keeps; a script may throw a string of any size.
inline constexpr std::size_t kMaxDescription = 4096;

// What a call of a global function returned.
struct Returned {
  Failure failed;
  bool nullish = false;    // null or undefined
  std::size_t length = 0;  // bytes of the value's text form
  std::string text;        // the text form, when it is at most the caller's cap
};

struct Options {
  std::uint64_t ceiling = 64u << 20;  // bytes the heap may hold; allocations past it are refused
  int max_stack = 2000;               // call depth
  // The clock of the language's date functions, in milliseconds since 1970; the real clock when absent.
  std::function<double()> now_ms;
};

// Bytes every interpreter of this process holds now, and when one was first stopped for memory
// (steady-clock nanoseconds, 0 when none was): what a process-wide watchdog reads.
std::uint64_t ProcessInUse();
std::int64_t MemoryStoppedAt();
// Tells a process-wide watchdog of both, so that it waits instead of looking: alarm runs when an
// interpreter is first stopped for memory, and whenever an allocation takes ProcessInUse past above.
// It runs on the allocating thread, inside the interpreter, so it must be quick and must not allocate
// through an interpreter. Null stops the calls.
using MemoryAlarm = void (*)();
void WatchMemory(std::uint64_t above, MemoryAlarm alarm);

// The written form of a stack frame's column: the interpreter keeps no column numbers.
inline constexpr std::string_view kNoColumn = "?";

class Engine {
 public:
  // Null when even an empty heap does not fit under the ceiling.
  static std::unique_ptr<Engine> Create(Options options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Defines a global function. False when it could not be defined.
  bool Define(const std::string& name, Native fn);
  // Compiles and runs a script as the program's text.
  Failure Run(std::string_view source);
  // False when the global is absent or not callable.
  bool Callable(const std::string& name);
  // Calls a global function with this undefined and string arguments; the text form is kept when at
  // most maxText bytes long.
  Returned Call(const std::string& name, const std::vector<std::string>& args, std::size_t max_text);

  // Safe from any thread: the running code fails at its next step and keeps failing until it is out.
  // The first limit raised is the one reported.
  void Interrupt(Limit limit);
  Limit Interrupted() const { return static_cast<Limit>(limit_.load()); }
  // Bytes the heap holds now. Safe from any thread.
  std::uint64_t InUse() const { return in_use_.load(std::memory_order_relaxed); }
  bool UsedClock() const { return used_clock_; }
  bool UsedRandomness() const { return used_random_; }

  // Internal to the implementation.
  struct Hooks;

 private:
  explicit Engine(Options options);

  Options options_;
  void* ctx_ = nullptr;
  std::atomic<int> limit_{0};
  std::atomic<std::uint64_t> in_use_{0};
  std::uint64_t random_state_;
  bool used_clock_ = false;
  bool used_random_ = false;
  std::vector<Native> natives_;
  // Where a native function leaves its answer before any of it is handed to the interpreter.
  Reply pending_;
  const char* pending_error_ = nullptr;
  friend struct Hooks;
};

}  // namespace lv::interp
