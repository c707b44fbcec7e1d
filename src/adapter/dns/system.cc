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
struct codeMeaning {
  int code;
  const report::NoAnswer* noAnswer;
};

resolve::SystemAnswer answerOf(const PlatformAnswer& got) {
  const std::array<codeMeaning, 4> codes{{
      {0, nullptr},
      {kAnswerCodes.noName, nullptr},
      {kAnswerCodes.noData, nullptr},
      {kAnswerCodes.tryAgain, &report::NoAnswerTimeout},
  }};
  resolve::SystemAnswer a{.ViaPlatform = true, .NoAnswer = report::NoAnswerTransportError};
  for (const auto& c : codes) {
    if (c.code == got.code) a.NoAnswer = c.noAnswer ? *c.noAnswer : report::NoAnswer();
  }
  if (got.code == 0) a.Addresses = got.addresses;
  a.TryAgain = got.code == kAnswerCodes.tryAgain;
  return a;
}

// Shared between the caller and the worker; whichever lets go last frees it.
struct pending {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  PlatformAnswer answer;
};

resolve::SystemAnswer abandoned(const Context& ctx) {
  const bool deadline = ctx.Err() && ctx.Err()->Is(ErrDeadlineExceeded);
  return {.ViaPlatform = true,
          .NoAnswer = deadline ? report::NoAnswerTimeout : report::NoAnswerTransportError};
}

resolve::SystemAnswer runBounded(const Context& ctx, const std::string& name, const PlatformLookup& lookup) {
  if (ctx.Done()) return abandoned(ctx);
  auto p = std::make_shared<pending>();
  try {
    std::thread([p, name, lookup] {
      PlatformAnswer got = lookup(name);
      std::lock_guard lock(p->mu);
      p->answer = std::move(got);
      p->done = true;
      p->cv.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return {.ViaPlatform = true, .NoAnswer = report::NoAnswerTransportError};
  }
  // A cancellation wakes the wait at once; the deadline bounds it.
  const auto hook = ctx.OnCancel([p] {
    std::lock_guard lock(p->mu);
    p->cv.notify_all();
  });
  std::unique_lock lock(p->mu);
  while (!p->done) {
    if (ctx.Done()) {
      lock.unlock();
      ctx.DropHook(hook);
      return abandoned(ctx);
    }
    if (auto deadline = ctx.Deadline()) {
      p->cv.wait_until(lock, *deadline);
    } else {
      p->cv.wait(lock);
    }
  }
  lock.unlock();
  ctx.DropHook(hook);
  return answerOf(p->answer);
}

// Every resolver the lookup could send to must be one this run may contact.
bool permitted(const dial::Permission& mayReach, const PlatformResolvers& resolvers) {
  if (!mayReach || !resolvers) return false;
  auto list = resolvers();
  if (!list) return false;
  for (const auto& r : *list) {
    auto address = Target(r);
    if (!address || !mayReach(*address)) return false;
  }
  return true;
}

}  // namespace

resolve::SystemLookup System(dial::Permission mayReach, PlatformResolvers resolvers, PlatformLookup lookup) {
  return [mayReach = std::move(mayReach), resolvers = std::move(resolvers), lookup = std::move(lookup)](
             const Context& ctx, const std::string& name) -> resolve::SystemAnswer {
    if (!permitted(mayReach, resolvers))
      return {.ViaPlatform = true, .NoAnswer = report::NoAnswerRefusedByRule};
    if (!lookup) return {.ViaPlatform = true, .NoAnswer = report::NoAnswerTransportError};
    return runBounded(ctx, name, lookup);
  };
}

}  // namespace lv::dns
