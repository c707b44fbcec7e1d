// Cancellation and deadlines, passed explicitly to every step that may wait.
// A Context is a cheap handle; copies share one state. Cancelling a context cancels every
// context derived from it; a child's deadline is never later than its parent's.
#pragma once

#include <chrono>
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

  // A context that is never cancelled and has no deadline.
  static Context Background();
  static std::pair<Context, CancelFunc> WithCancel(const Context& parent);
  static std::pair<Context, CancelFunc> WithDeadline(const Context& parent, Clock::time_point deadline);
  static std::pair<Context, CancelFunc> WithTimeout(const Context& parent, Clock::duration timeout);

  std::optional<Clock::time_point> Deadline() const;
  // Empty while the context is live; ErrCanceled or ErrDeadlineExceeded once it is done.
  std::optional<Error> Err() const;
  bool Done() const { return Err().has_value(); }
  // Time left before the deadline (zero when passed); empty without a deadline.
  std::optional<Clock::duration> Remaining() const;

  // Blocks until the context is done or the given time passes; true when the context is done.
  bool WaitUntil(Clock::time_point until) const;
  bool WaitFor(Clock::duration d) const { return WaitUntil(Clock::now() + d); }
  // Blocks until the context is done. Never returns for a context that can never end.
  void Wait() const;

  struct State;

 private:
  explicit Context(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

}  // namespace lv
