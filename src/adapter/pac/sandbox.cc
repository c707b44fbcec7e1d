/*
 * Evaluates a PAC script in an in-process interpreter under the sandbox's limits and turns the
 * outcome into a wire record. Sandbox::Evaluate moves the work to a thread with a large stack. Run
 * checks the source size and builds the engine with the ceiling, the stack limit and the clock,
 * then installs the helpers through inject. It then loads the script and calls FindProxyForURL
 * while a Stopwatch thread interrupts the engine at the deadline or on cancellation. Every record
 * Run returns once the engine exists passes through finish, which copies the lookup and clock
 * bookkeeping into it.
 */
#include "adapter/pac/sandbox.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <memory>
#include <thread>

#include <pthread.h>

#include <fmt/format.h>

namespace lv::pac {

namespace {

using Clock = std::chrono::steady_clock;

// Scripts may recurse through built-ins as deep as the call-stack limit allows, and every such level
// is a native call on the machine stack: the evaluation gets a stack of its own, large enough for it.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kEvaluationStack = 512u << 20;
#else
constexpr std::size_t kEvaluationStack = 64u << 20;
#endif

// Runs fn on a thread with that stack and waits for it; runs it here when no such thread can be made.
void OnLargeStack(const std::function<void()>& fn) {
  pthread_attr_t attr;
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // The && chain stops at the first failing step; made is then false and fn runs on the caller's
  // ordinary stack.
  const bool made = pthread_attr_init(&attr) == 0 &&
                    pthread_attr_setstacksize(&attr, kEvaluationStack) == 0 &&
                    pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&fn)) == 0;
  pthread_attr_destroy(&attr);
  if (!made) {
    fn();
    return;
  }
  // Joining keeps fn and everything it captures by reference alive while the thread uses the
  // borrowed pointer.
  pthread_join(thread, nullptr);
}

// The failure outcome of an interpreter error, with the sentence of where it happened.
void Failed(wire::Record& out, const interp::Failure& f, std::string_view context) {
  switch (f.kind) {
    case interp::FailureKind::kInterrupted:
      // An interruption counts as memory only when the memory limit caused it; any other limit
      // counts as time.
      if (f.limit == interp::Limit::kMemory) {
        out.outcome = kMemoryCeiling;
        out.detail =
            fmt::format("{}: it was stopped for allocating past the ceiling this run allows", context);
      } else {
        out.outcome = kTimeLimit;
        out.detail = fmt::format("{}: it was stopped for running past the time this run allows", context);
      }
      return;
    case interp::FailureKind::kStackOverflow:
      out.outcome = kStackLimit;
      out.detail = fmt::format("{}: it recursed past the call stack limit this run allows", context);
      return;
    // Every other kind, a SyntaxError for example, is malformed and carries the interpreter's own
    // description.
    default:
      out.outcome = kMalformed;
      out.detail = fmt::format("{}: {}", context, f.description);
      return;
  }
}

// Interrupts the interpreter once the evaluation's context is done or its deadline passes, waiting
// for whichever comes first. Memory needs no watch here: the interpreter's allocator refuses past the
// ceiling and interrupts the script itself.
class Stopwatch {
 public:
  // timer_ is declared before thread_, so it is built before the thread waits on it; it ends at
  // the deadline or with ctx, whichever comes first.
  Stopwatch(interp::Engine& engine, const Context& ctx, Clock::time_point deadline)
      : timer_(ctx, deadline), thread_([this, &engine] {
          timer_.Wait();
          if (!stop_.load()) engine.Interrupt(interp::Limit::kTime);
        }) {}
  // stop_ is set before the cancel, so a wake caused by this cancellation does not interrupt the
  // engine.
  ~Stopwatch() {
    stop_.store(true);
    timer_.Cancel();
    thread_.join();
  }
  Stopwatch(const Stopwatch&) = delete;
  Stopwatch& operator=(const Stopwatch&) = delete;

 private:
  std::atomic<bool> stop_{false};
  ScopedContext timer_;
  std::thread thread_;
};

// Reads what FindProxyForURL returned.
void ReadAnswer(wire::Record& out, const interp::Returned& r, const Sandbox& s) {
  if (r.nullish) {
    out.outcome = kNoAnswer;
    out.detail = "the PAC file returned no answer for this URL";
    return;
  }
  // The full length is compared, not the text held, so a 10500000-byte answer against 16384 lands
  // here.
  if (r.length > static_cast<std::uint64_t>(s.max_answer)) {
    out.outcome = kTooLarge;
    out.detail = fmt::format("the PAC file returned an answer of {} bytes and this run reads at most {}",
                             r.length, s.max_answer);
    return;
  }
  // Without an entries counter every answer counts as zero entries and ends as an empty answer
  // below.
  const std::size_t entries = s.entries ? s.entries(r.text) : 0;
  if (entries > static_cast<std::uint64_t>(s.max_directives)) {
    out.outcome = kTooLarge;
    out.detail = fmt::format("the PAC file returned {} entries and this run reads at most {}", entries,
                             s.max_directives);
    return;
  }
  out.raw = r.text;
  if (entries == 0) {
    out.outcome = kNoAnswer;
    out.detail = "the PAC file returned an empty answer for this URL";
    return;
  }
  out.outcome = kAnswered;
}

wire::Record Run(const Context& ctx, std::string_view source, const std::string& url, const std::string& host,
                 const Sandbox& s) {
  // An oversized source is refused before any engine exists, so its record has no lookup or clock
  // fields.
  if (auto refused = RefusedForSize(source.size(), s.max_source)) return *refused;
  wire::Record out;
  const auto deadline = Clock::now() + s.budget;
  std::function<bool()> expired = [&ctx, deadline] { return ctx.Done() || Clock::now() >= deadline; };

  interp::Options o;
  o.ceiling = s.ceiling;
  // Kept between 1 and INT_MAX / 2 so the int cast cannot overflow; a limit of 0 becomes 1.
  o.max_stack = static_cast<int>(std::clamp<std::int64_t>(s.max_stack, 1, INT_MAX / 2));
  if (s.ports.now) {
    auto now = s.ports.now;
    o.now_ms = [now] {
      using namespace std::chrono;
      return static_cast<double>(duration_cast<milliseconds>(now().utc.time_since_epoch()).count());
    };
  }
  auto engine = interp::Engine::Create(o);
  if (!engine) {
    out.outcome = kMalformed;
    out.detail = "the sandbox could not be built: an empty interpreter does not fit under the memory ceiling";
    return out;
  }
  // A negative lookup limit is treated as zero.
  Bounded bounded(s.ports.resolve, static_cast<std::size_t>(std::max<std::int64_t>(s.max_lookups, 0)));
  HelperRecord record;
  HelperScope scope{bounded, std::nullopt, expired, *engine, record};
  // The helpers' moment is read once, before the script runs.
  if (s.ports.now) scope.now = s.ports.now();

  auto finish = [&] {
    out.unanswered = record.unanswered;
    out.asked = bounded.Asked();
    out.lookups_exhausted = bounded.Exhausted();
    out.lookups_failed = bounded.Failed();
    out.used_clock = record.used_clock || engine->UsedClock();
    return out;
  };
  if (s.inject) {
    if (auto injected = s.inject(scope); !injected) {
      out.outcome = kMalformed;
      out.detail = "the sandbox could not be built: " + injected.error().Text();
      return finish();
    }
  }

  // The deadline was fixed before the engine was built, so building and injection count against
  // the budget.
  Stopwatch watch(*engine, ctx, deadline);
  if (auto f = engine->Run(source); f.kind != interp::FailureKind::kNone) {
    Failed(out, f, "the PAC file could not be loaded");
    return finish();
  }
  if (!engine->Callable("FindProxyForURL")) {
    // A getter standing for the function may run past a limit; that is the limit's outcome.
    if (const auto limit = engine->Interrupted(); limit != interp::Limit::kNone) {
      Failed(out, {interp::FailureKind::kInterrupted, limit, ""}, "the PAC file failed while answering");
      return finish();
    }
    out.outcome = kMalformed;
    out.detail = "the PAC file defines no FindProxyForURL function, so there is nothing to ask";
    return finish();
  }
  auto r = engine->Call("FindProxyForURL", {url, host},
                        static_cast<std::size_t>(std::max<std::int64_t>(s.max_answer, 0)));
  if (r.failed.kind != interp::FailureKind::kNone) {
    Failed(out, r.failed, "the PAC file failed while answering");
    return finish();
  }
  ReadAnswer(out, r, s);
  // Only a call that returned sets used_randomness; every failure path leaves it unset here.
  out.used_randomness = engine->UsedRandomness();
  return finish();
}

}  // namespace

std::optional<wire::Record> RefusedForSize(std::size_t size, std::int64_t max) {
  // A negative max counts as zero, so only an empty source passes; 20 bytes against a max of 16 is
  // refused.
  if (size <= static_cast<std::uint64_t>(std::max<std::int64_t>(max, 0))) return std::nullopt;
  wire::Record out;
  out.outcome = kTooLarge;
  out.detail = fmt::format(
      "the PAC file is {} bytes and this run accepts at most {}, so it was refused before it was parsed",
      size, max);
  return out;
}

wire::Record Sandbox::Evaluate(const Context& ctx, std::string_view source, const std::string& url,
                               const std::string& host) const {
  wire::Record out;
  OnLargeStack([&] {
    // Exceptions are caught inside the thread's function, since one escaping a thread start
    // routine never reaches this caller.
    try {
      out = Run(ctx, source, url, host, *this);
    } catch (const std::exception& e) {
      // Reset, so no field a failed Run had half written survives into the record.
      out = wire::Record{};
      out.outcome = kMalformed;
      out.detail = fmt::format("the PAC evaluator fell over inside this program: {}", e.what());
    }
  });
  return out;
}

}  // namespace lv::pac
