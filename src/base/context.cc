/*
 * Holds the shared state behind Context handles: a mutex-guarded record of cancellation, deadline,
 * clock, child links and cancel hooks. A parent links its children by weak pointer, so
 * cancellation walks down the tree without keeping finished children alive. ScopedContext makes a
 * child through ChildOf and cancels it when destroyed. Waits sleep on the condition variable,
 * which Cancel notifies. A passed deadline changes no state: Err compares it with the clock on
 * every read.
 */
#include "base/context.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace lv {

struct Context::State {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<Clock::time_point> deadline;
  bool canceled = false;
  std::vector<std::weak_ptr<State>> children;
  NowFunc now;  // empty: the steady clock
  std::map<HookID, std::function<void()>> hooks;
  HookID next_hook = 1;

  Clock::time_point Now() const { return now ? now() : Clock::now(); }

  void Cancel() {
    std::vector<std::weak_ptr<State>> kids;
    std::map<HookID, std::function<void()>> to_run;
    {
      std::lock_guard lock(mu);
      // Only the first call goes on, so hooks run once and children are cancelled once.
      if (canceled) return;
      canceled = true;
      // Hooks and children are taken out under the lock but run after it is released, so a hook
      // that calls back into this context, such as DropHook or Err, does not deadlock on mu.
      kids.swap(children);
      to_run.swap(hooks);
    }
    cv.notify_all();
    // The map runs hooks on the cancelling thread in id order, which is the order they were
    // registered.
    for (auto& [id, hook] : to_run) hook();
    for (auto& w : kids) {
      if (auto c = w.lock()) c->Cancel();
    }
  }

  // Caller holds mu.
  std::optional<Error> ErrLocked(Clock::time_point now) const {
    // Cancellation is checked first, so a context cancelled after its deadline passed reports
    // kErrCanceled.
    if (canceled) return Error::Of(kErrCanceled);
    if (deadline && now >= *deadline) return Error::Of(kErrTimeout, "this layer's time ran out");
    return std::nullopt;
  }
};

Context::Context() : state_(std::make_shared<State>()) {}

Context::Context(NowFunc now) : Context() {
  state_->now = std::move(now);
}

std::shared_ptr<Context::State> Context::ChildOf(const Context& parent,
                                                 std::optional<Clock::time_point> deadline) {
  auto child = std::make_shared<State>();
  // The parent's lock is held from reading its state until the link is made, so the parent cannot
  // be cancelled in between and leave the child unlinked and live.
  std::lock_guard lock(parent.state_->mu);
  const auto& inherited = parent.state_->deadline;
  if (deadline && inherited) {
    // The earlier deadline wins: a parent ending in 1 s and a child asking for 1 h gives the child
    // the parent's deadline.
    child->deadline = std::min(*inherited, *deadline);
  } else {
    child->deadline = deadline ? deadline : inherited;
  }
  child->canceled = parent.state_->canceled;
  child->now = parent.state_->now;
  // A child of a cancelled parent starts cancelled and is never linked, since no cancellation will
  // come to reach it.
  if (!child->canceled) {
    auto& kids = parent.state_->children;
    // Dead links are pruned each time a child is added, so the list does not grow with finished
    // children.
    std::erase_if(kids, [](const std::weak_ptr<State>& w) { return w.expired(); });
    kids.push_back(child);
  }
  return child;
}

namespace {

// The moment timeout from now on ctx's clock, held short of the end of time.
std::optional<Context::Clock::time_point> After(const Context& ctx,
                                                std::optional<Context::Clock::duration> timeout) {
  if (!timeout) return std::nullopt;
  const auto now = ctx.Now();
  const auto last = Context::Clock::time_point::max() - Context::Clock::duration(1);
  // Comparing against last - now before adding keeps now + timeout from overflowing, e.g. for
  // duration::max.
  return *timeout >= last - now ? last : now + *timeout;
}

}  // namespace

ScopedContext::ScopedContext(const Context& parent, std::optional<Clock::duration> timeout)
    : Context(ChildOf(parent, After(parent, timeout))) {}

ScopedContext::ScopedContext(const Context& parent, Clock::time_point deadline)
    : Context(ChildOf(parent, deadline)) {}

// Copies of this context outlive the object, so cancelling here is what makes them read as done
// once the scope ends.
ScopedContext::~ScopedContext() {
  Cancel();
}

void ScopedContext::Cancel() const {
  state_->Cancel();
}

Context::Clock::time_point Context::Now() const {
  std::lock_guard lock(state_->mu);
  return state_->Now();
}

Context::HookID Context::OnCancel(std::function<void()> hook) const {
  {
    std::lock_guard lock(state_->mu);
    if (!state_->canceled) {
      // Ids start at 1, so the 0 returned for an already cancelled context never names a stored
      // hook.
      const HookID id = state_->next_hook++;
      state_->hooks.emplace(id, std::move(hook));
      return id;
    }
  }
  // Runs outside the lock, so the hook may use this context.
  hook();
  return 0;
}

void Context::DropHook(HookID id) const {
  std::lock_guard lock(state_->mu);
  // Unknown ids, and hooks that already ran, erase nothing, since Cancel empties the map.
  state_->hooks.erase(id);
}

std::optional<Context::Clock::time_point> Context::Deadline() const {
  std::lock_guard lock(state_->mu);
  return state_->deadline;
}

std::optional<Error> Context::Err() const {
  std::lock_guard lock(state_->mu);
  return state_->ErrLocked(state_->Now());
}

std::optional<Context::Clock::duration> Context::Remaining() const {
  auto d = Deadline();
  if (!d) return std::nullopt;
  auto left = *d - Now();
  // A passed deadline reads as zero, never negative.
  return left < Clock::duration::zero() ? Clock::duration::zero() : left;
}

bool Context::WaitUntil(Clock::time_point until) const {
  // A substituted clock moves when its owner moves it, which nothing tells this wait: it is read
  // again after at most this much real time. The steady clock is waited on to the point.
  constexpr auto kSubstitutedSlice = std::chrono::milliseconds(2);
  std::unique_lock lock(state_->mu);
  for (;;) {
    const auto now = state_->Now();
    // Returns true for a timeout as well as for a cancellation.
    if (state_->ErrLocked(now)) return true;
    if (now >= until) return false;
    // The wait wakes at the deadline too, since a passing deadline sends no notification.
    auto wake = state_->deadline ? std::min(until, *state_->deadline) : until;
    if (state_->now) {
      state_->cv.wait_for(lock, std::min<Clock::duration>(wake - now, kSubstitutedSlice));
    } else {
      state_->cv.wait_until(lock, wake);
    }
  }
}

bool Context::WaitFor(Clock::duration d) const {
  const auto now = Now();
  // Clamps the target to the clock's maximum when now + d would overflow.
  return WaitUntil(d >= Clock::time_point::max() - now ? Clock::time_point::max() : now + d);
}

void Context::Wait() const {
  // Waits in day-long slices until WaitFor reports the context done.
  while (!WaitFor(std::chrono::hours(24))) {
  }
}

}  // namespace lv
