// Cancellation and deadlines, passed explicitly to every step that may wait.
// A Context is a cheap handle; copies share one state. Cancelling a context cancels every
// context derived from it; a child's deadline is never later than its parent's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/error.h"

namespace lv {

inline constexpr ErrorId ErrCanceled{"context canceled"};
inline constexpr ErrorId ErrDeadlineExceeded{"context deadline exceeded"};

class Context {
 public:
  using Clock = std::chrono::steady_clock;
  using CancelFunc = std::function<void()>;
  // The monotonic clock budgets, deadlines and durations are read on; steady_clock unless a test
  // substitutes its own. The wall clock only stamps when a run started and judges certificate dates.
  using NowFunc = std::function<Clock::time_point()>;
  // Identifies a hook registered with OnCancel.
  using HookID = std::uint64_t;

  // A context that is never cancelled and has no deadline.
  static Context Background();
  static std::pair<Context, CancelFunc> WithCancel(const Context& parent);
  static std::pair<Context, CancelFunc> WithDeadline(const Context& parent, Clock::time_point deadline);
  static std::pair<Context, CancelFunc> WithTimeout(const Context& parent, Clock::duration timeout);
  // A context whose clock (and that of every context derived from it) is now. For tests.
  static std::pair<Context, CancelFunc> WithClock(const Context& parent, NowFunc now);

  // The current time on this context's clock.
  Clock::time_point Now() const;
  // Runs hook once when this context is cancelled (at once, on this thread, when it already is); a
  // deadline that passes is not a cancellation, so waiters also bound themselves by Deadline(). The
  // hook must not block. Returns an identifier for DropHook.
  HookID OnCancel(std::function<void()> hook) const;
  // Forgets a hook that has not run yet.
  void DropHook(HookID id) const;

  std::optional<Clock::time_point> Deadline() const;
  // Empty while the context is live; ErrCanceled or ErrDeadlineExceeded once it is done.
  std::optional<Error> Err() const;
  bool Done() const { return Err().has_value(); }
  // Time left before the deadline (zero when passed); empty without a deadline.
  std::optional<Clock::duration> Remaining() const;

  // Blocks until the context is done or the given time on its clock passes; true when the context is
  // done. Cancellation wakes it at once; a substituted clock is read again every few milliseconds.
  bool WaitUntil(Clock::time_point until) const;
  bool WaitFor(Clock::duration d) const;
  // Blocks until the context is done. Never returns for a context that can never end.
  void Wait() const;

  struct State;

 private:
  explicit Context(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

}  // namespace lv
