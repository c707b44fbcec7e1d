/*
 * Runs the platform's blocking name lookup under this run's rules. System first checks that every
 * resolver the platform would use is permitted. RunBounded then runs the lookup on a detached
 * thread and returns on its answer, a cancellation or the deadline, whichever comes first; both
 * sides hold Pending through a shared pointer, so a thread that outlives the caller still writes
 * into live memory.
 */
#include "adapter/dns/system.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "adapter/dns/targets.h"

namespace lv::dns {
namespace {

using Clock = Context::Clock;

// What the platform's answer codes mean; a definite "does not exist" is an answer.
struct CodeMeaning {
  int code;
  const report::NoAnswer* no_answer;
};

// Unlisted codes keep the transport-error default. Success, no name and no data clear it, since
// each is an answer; try again becomes a timeout and sets try_again. For example, a no_name code
// gives no addresses, an empty NoAnswer and try_again false.
resolve::SystemAnswer AnswerOf(const PlatformAnswer& got) {
  const std::array<CodeMeaning, 4> codes{{
      {0, nullptr},
      {kAnswerCodes.no_name, nullptr},
      {kAnswerCodes.no_data, nullptr},
      {kAnswerCodes.try_again, &report::kNoAnswerTimeout},
  }};
  resolve::SystemAnswer a{.via_platform = true, .no_answer = report::kNoAnswerTransportError};
  for (const auto& c : codes) {
    if (c.code == got.code) a.no_answer = c.no_answer ? *c.no_answer : report::NoAnswer();
  }
  if (got.code == 0) a.addresses = got.addresses;
  a.try_again = got.code == kAnswerCodes.try_again;
  return a;
}

// Shared between the caller and the worker; whichever lets go last frees it.
struct Pending {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  PlatformAnswer answer;
};

resolve::SystemAnswer Abandoned(const Context& ctx) {
  // A timeout counts as the deadline passing; a cancellation or any other error counts as a
  // transport error.
  const bool deadline = ctx.Err() && ctx.Err()->Is(kErrTimeout);
  return {.via_platform = true,
          .no_answer = deadline ? report::kNoAnswerTimeout : report::kNoAnswerTransportError};
}

resolve::SystemAnswer RunBounded(const Context& ctx, const std::string& name, const PlatformLookup& lookup) {
  if (ctx.Done()) return Abandoned(ctx);
  auto p = std::make_shared<Pending>();
  try {
    // name and lookup are copied into the thread, so it owns everything it touches apart from the
    // shared p.
    std::thread([p, name, lookup] {
      PlatformAnswer got = lookup(name);
      std::lock_guard lock(p->mu);
      p->answer = std::move(got);
      p->done = true;
      p->cv.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return {.via_platform = true, .no_answer = report::kNoAnswerTransportError};
  }
  // A cancellation wakes the wait at once; the deadline bounds it.
  const auto hook = ctx.OnCancel([p] {
    // Notifying under mu keeps the signal from slipping in between the waiter's check of ctx and
    // its wait.
    std::lock_guard lock(p->mu);
    p->cv.notify_all();
  });
  std::unique_lock lock(p->mu);
  while (!p->done) {
    if (ctx.Done()) {
      // Unlocked before DropHook, because the hook takes the same mutex.
      lock.unlock();
      ctx.DropHook(hook);
      return Abandoned(ctx);
    }
    if (auto deadline = ctx.Deadline()) {
      p->cv.wait_until(lock, *deadline);
    } else {
      p->cv.wait(lock);
    }
  }
  lock.unlock();
  ctx.DropHook(hook);
  return AnswerOf(p->answer);
}

// Every resolver the lookup could send to must be one this run may contact.
bool Permitted(const dial::Permission& may_reach, const PlatformResolvers& resolvers) {
  // A missing rule or resolver source, or a resolver list that cannot be read, refuses the lookup;
  // an empty list permits it.
  if (!may_reach || !resolvers) return false;
  auto list = resolvers();
  if (!list) return false;
  for (const auto& r : *list) {
    auto address = Target(r);
    if (!address || !may_reach(*address)) return false;
  }
  return true;
}

}  // namespace

resolve::SystemLookup System(dial::Permission may_reach, PlatformResolvers resolvers, PlatformLookup lookup) {
  return [may_reach = std::move(may_reach), resolvers = std::move(resolvers), lookup = std::move(lookup)](
             const Context& ctx, const std::string& name) -> resolve::SystemAnswer {
    if (!Permitted(may_reach, resolvers))
      return {.via_platform = true, .no_answer = report::kNoAnswerRefusedByRule};
    if (!lookup) return {.via_platform = true, .no_answer = report::kNoAnswerTransportError};
    return RunBounded(ctx, name, lookup);
  };
}

}  // namespace lv::dns
