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
  HookID nextHook = 1;

  Clock::time_point Now() const { return now ? now() : Clock::now(); }

  void Cancel() {
    std::vector<std::weak_ptr<State>> kids;
    std::map<HookID, std::function<void()>> toRun;
    {
      std::lock_guard lock(mu);
      if (canceled) return;
      canceled = true;
      kids.swap(children);
      toRun.swap(hooks);
    }
    cv.notify_all();
    for (auto& [id, hook] : toRun) hook();
    for (auto& w : kids) {
      if (auto c = w.lock()) c->Cancel();
    }
  }

  // Caller holds mu.
  std::optional<Error> ErrLocked(Clock::time_point now) const {
    if (canceled) return Error::Of(ErrCanceled);
    if (deadline && now >= *deadline) return Error::Of(ErrDeadlineExceeded);
    return std::nullopt;
  }
};

Context Context::Background() { return Context(std::make_shared<State>()); }

std::pair<Context, Context::CancelFunc> Context::WithCancel(const Context& parent) {
  return WithDeadline(parent, Clock::time_point::max());
}

std::pair<Context, Context::CancelFunc> Context::WithDeadline(const Context& parent,
                                                              Clock::time_point deadline) {
  auto child = std::make_shared<State>();
  {
    std::lock_guard lock(parent.state_->mu);
    const auto& inherited = parent.state_->deadline;
    if (deadline != Clock::time_point::max()) {
      child->deadline = inherited ? std::min(*inherited, deadline) : deadline;
    } else {
      child->deadline = inherited;
    }
    child->canceled = parent.state_->canceled;
    child->now = parent.state_->now;
    if (!child->canceled) {
      auto& kids = parent.state_->children;
      std::erase_if(kids, [](const std::weak_ptr<State>& w) { return w.expired(); });
      kids.push_back(child);
    }
  }
  std::weak_ptr<State> weak = child;
  CancelFunc cancel = [weak] {
    if (auto s = weak.lock()) s->Cancel();
  };
  return {Context(child), cancel};
}

std::pair<Context, Context::CancelFunc> Context::WithTimeout(const Context& parent, Clock::duration timeout) {
  auto now = parent.Now();
  auto deadline = timeout >= Clock::time_point::max() - now ? Clock::time_point::max() - Clock::duration(1)
                                                             : now + timeout;
  return WithDeadline(parent, deadline);
}

std::pair<Context, Context::CancelFunc> Context::WithClock(const Context& parent, NowFunc now) {
  auto made = WithCancel(parent);
  std::lock_guard lock(made.first.state_->mu);
  made.first.state_->now = std::move(now);
  return made;
}

Context::Clock::time_point Context::Now() const {
  std::lock_guard lock(state_->mu);
  return state_->Now();
}

Context::HookID Context::OnCancel(std::function<void()> hook) const {
  {
    std::lock_guard lock(state_->mu);
    if (!state_->canceled) {
      const HookID id = state_->nextHook++;
      state_->hooks.emplace(id, std::move(hook));
      return id;
    }
  }
  hook();
  return 0;
}

void Context::DropHook(HookID id) const {
  std::lock_guard lock(state_->mu);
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
  return left < Clock::duration::zero() ? Clock::duration::zero() : left;
}

bool Context::WaitUntil(Clock::time_point until) const {
  // A substituted clock moves when its owner moves it, which nothing tells this wait: it is read
  // again after at most this much real time. The steady clock is waited on to the point.
  constexpr auto kSubstitutedSlice = std::chrono::milliseconds(2);
  std::unique_lock lock(state_->mu);
  for (;;) {
    const auto now = state_->Now();
    if (state_->ErrLocked(now)) return true;
    if (now >= until) return false;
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
  return WaitUntil(d >= Clock::time_point::max() - now ? Clock::time_point::max() : now + d);
}

void Context::Wait() const {
  while (!WaitFor(std::chrono::hours(24))) {
  }
}

}  // namespace lv
