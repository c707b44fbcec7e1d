// Cancellation and deadlines, passed explicitly to every step that may wait.
// A Context is a cheap handle; copies share one state. Cancelling a context cancels every context
// derived from it, and a child's deadline is never later than its parent's. A child lives for a scope:
// it is a ScopedContext, which cancels itself, and with it everything derived from it, when the scope
// ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/error.h"
#include "base/failures.h"

namespace lv {

class Context {
 public:
  using Clock = std::chrono::steady_clock;
  // The monotonic clock budgets, deadlines and durations are read on; steady_clock unless a test
  // substitutes its own. The wall clock only stamps when a run started and judges certificate dates.
  using NowFunc = std::function<Clock::time_point()>;
  // Identifies a hook registered with OnCancel.
  using HookID = std::uint64_t;

  // A context that is never cancelled and has no deadline.
  Context();
  // The same on a substituted clock, which every context derived from it reads too. For tests.
  explicit Context(NowFunc now);

  // The current time on this context's clock.
  Clock::time_point Now() const;
  // Runs hook once when this context is cancelled (at once, on this thread, when it already is); a
  // deadline that passes is not a cancellation, so waiters also bound themselves by Deadline(). The
  // hook must not block. Returns an identifier for DropHook.
  HookID OnCancel(std::function<void()> hook) const;
  // Forgets a hook that has not run yet.
  void DropHook(HookID id) const;

  std::optional<Clock::time_point> Deadline() const;
  // None while the context is live; kErrCanceled, or kErrTimeout when its deadline passed, once it is done.
  std::optional<Error> Err() const;
  bool Done() const { return Err().has_value(); }
  // Time left before the deadline (zero when passed); none without a deadline.
  std::optional<Clock::duration> Remaining() const;

  // Blocks until the context is done or the given time on its clock passes; true when the context is
  // done. Cancellation wakes it at once; a substituted clock is read again every few milliseconds.
  bool WaitUntil(Clock::time_point until) const;
  bool WaitFor(Clock::duration d) const;
  // Blocks until the context is done. Never returns for a context that can never end.
  void Wait() const;

 protected:
  struct State;
  explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}
  // A new state under parent's, ending at deadline or at the parent's, whichever comes first.
  static std::shared_ptr<State> ChildOf(const Context& parent, std::optional<Clock::time_point> deadline);
  std::shared_ptr<State> state_;
};

// A child of a context for the length of a scope. It ends when its parent does, when its own deadline
// passes, or when Cancel is called; leaving the scope cancels it, so nothing derived from it outlives the
// step that made it. Pass it wherever a Context is taken.
class ScopedContext : public Context {
 public:
  // A child with the given time allowed, or none of its own.
  explicit ScopedContext(const Context& parent, std::optional<Clock::duration> timeout = std::nullopt);
  // A child that ends at deadline, or at the parent's when that comes first.
  ScopedContext(const Context& parent, Clock::time_point deadline);
  ~ScopedContext();

  // Not copied: a child of a ScopedContext is made from it as a Context, ScopedContext{Context(scoped)}.
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;

  // Cancels this context and everything derived from it now.
  void Cancel() const;
};

}  // namespace lv
