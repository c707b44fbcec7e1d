#include "adapter/pac/serve.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "adapter/interp/interp.h"
#include "adapter/pac/fence.h"
#include "adapter/pac/lines.h"
#include "adapter/pac/wire.h"

namespace lv::pac {

namespace {

constexpr std::size_t kMaxRequest = 4u << 20;
constexpr std::size_t kMaxLookupAnswer = 64u << 10;
constexpr auto kWatchdogGrace = std::chrono::seconds(2);
// An interpreter stopped for memory that has not come out in this time is ended by the watchdog: a
// script that catches every refusal can keep the collector busy far longer than any budget.
constexpr auto kStuckAfterMemory = std::chrono::milliseconds(250);

// The request's time, with this process's own time zone at that moment.
Moment Pinned(std::int64_t unix_ns) {
  Moment m;
  m.utc = std::chrono::sys_seconds(std::chrono::seconds(unix_ns / 1000000000));
  m.local_offset = LocalOffset(static_cast<std::time_t>(m.utc.time_since_epoch().count()));
  return m;
}

// The child's last line. A parent that stopped reading cannot be told anything more; the exit code
// the child returns next is all it may still learn.
void SendLast(int out, const wire::ChildLine& line) {
  IgnoreResult(WriteAll(Context(), out, wire::Encode(line)));
}

int Refuse(int out, const std::string& why) {
  wire::ChildLine l;
  l.kind = wire::LineKind::kRefused;
  l.refused = why;
  SendLast(out, l);
  return kServedRefusal;
}

std::uint64_t Saturating4x(std::uint64_t n) {
  return n > UINT64_MAX / 4 ? UINT64_MAX : n * 4;
}

// The watchdog's bell, rung by the interpreters when memory is stopped or piles up.
struct Bell {
  std::mutex mu;
  std::condition_variable cv;
};

Bell& TheBell() {
  static Bell bell;
  return bell;
}

void Ring() {
  Bell& bell = TheBell();
  { std::lock_guard lock(bell.mu); }  // a watchdog between its look and its wait is not missed
  bell.cv.notify_all();
}

// Ends the process when the evaluation holds far more than its ceiling, stays stuck after being stopped
// for memory, or runs well past its budget. It sleeps until one of those can have happened: the end of
// the budget, the interpreters' bell, or the end of the time a memory stop may take.
class Watchdog {
 public:
  Watchdog(std::uint64_t ceiling, std::chrono::nanoseconds budget)
      : limit_(Saturating4x(ceiling)),
        end_(std::chrono::steady_clock::now() + budget + kWatchdogGrace),
        thread_([this] { Watch(); }) {
    interp::WatchMemory(limit_, Ring);
  }
  ~Watchdog() {
    interp::WatchMemory(0, nullptr);
    {
      std::lock_guard lock(TheBell().mu);
      stop_ = true;
    }
    TheBell().cv.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  void Watch() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(TheBell().mu);
    while (!stop_) {
      const auto now = Clock::now();
      std::optional<Clock::time_point> stuck_at;
      if (const std::int64_t stopped = interp::MemoryStoppedAt(); stopped != 0)
        stuck_at = Clock::time_point(Clock::duration(stopped)) +
                   std::chrono::duration_cast<Clock::duration>(kStuckAfterMemory);
      if (interp::ProcessInUse() > limit_ || (stuck_at && now > *stuck_at)) std::_Exit(kWatchdogMemory);
      if (now > end_) std::_Exit(kWatchdogTime);
      // Just past the moment, since the checks above want it passed.
      const auto wake = (stuck_at ? std::min(end_, *stuck_at) : end_) + Clock::duration(1);
      TheBell().cv.wait_until(lock, wake);
    }
  }

  const std::uint64_t limit_;
  const std::chrono::steady_clock::time_point end_;
  bool stop_ = false;  // under the bell's lock
  std::thread thread_;
};

}  // namespace

int Serve(int in, int out, std::string_view program, const Sandbox& base) {
  LineReader reader(in);
  auto line = reader.Next(Context(), kMaxRequest);
  if (!line)
    return Refuse(out,
                  "the process running PAC files could not read what it was asked: " + line.error().Text());
  if (!*line)
    return Refuse(out, "the process running PAC files could not read what it was asked: the input ended");
  auto q = wire::DecodeRequest(**line);
  if (!q) return Refuse(out, "the process running PAC files was asked something it cannot read");
  if (q->protocol != wire::kProtocol || q->program != program) {
    return Refuse(
        out,
        fmt::format(
            "the program file is linkvetter {} and the run that started it is linkvetter {}, so the file was replaced while the run was going",
            program, q->program));
  }
  SetFences(q->budget_ns, q->ceiling);

  Sandbox s = base;
  s.budget = std::chrono::nanoseconds(q->budget_ns);
  s.ceiling = q->ceiling;
  s.max_source = q->max_source;
  s.max_stack = q->max_stack;
  s.max_lookups = q->max_lookups;
  s.max_answer = q->max_answer;
  s.max_directives = q->max_directives;
  s.ports = {};
  if (q->resolver) {
    s.ports.resolve = [out, &reader](std::string_view host) -> lv::Result<std::vector<std::string>> {
      wire::ChildLine ask;
      ask.kind = wire::LineKind::kLookup;
      ask.lookup = std::string(host);
      if (!WriteAll(Context(), out, wire::Encode(ask))) return Fail(Error::Of(kErrParentGone));
      auto answer = reader.Next(Context(), kMaxLookupAnswer);
      if (!answer || !*answer) return Fail(Error::Of(kErrParentGone));
      auto decoded = wire::DecodeLookupAnswer(**answer);
      if (!decoded) return Fail(Error::Of(kErrParentGone));
      if (decoded->failure) return Fail(*decoded->failure);
      return decoded->addresses;
    };
  }
  if (q->clock) {
    s.ports.now = [pinned = Pinned(q->now_unix_ns)] { return pinned; };
  }

  wire::ChildLine result;
  {
    Watchdog dog(q->ceiling, s.budget);
    result.result = s.Evaluate(Context(), q->source, q->url, q->host);
  }
  SendLast(out, result);
  return kServedResult;
}

}  // namespace lv::pac
