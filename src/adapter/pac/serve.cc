#include "adapter/pac/serve.h"

#include <cstdlib>
#include <atomic>
#include <ctime>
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
Moment Pinned(std::int64_t unixNs) {
  Moment m;
  m.Utc = std::chrono::sys_seconds(std::chrono::seconds(unixNs / 1000000000));
  m.LocalOffset = LocalOffset(static_cast<std::time_t>(m.Utc.time_since_epoch().count()));
  return m;
}

int Refuse(int out, const std::string& why) {
  wire::ChildLine l;
  l.Kind = wire::LineKind::Refused;
  l.Refused = why;
  (void)WriteAll(out, wire::Encode(l));
  return kServedRefusal;
}

std::uint64_t Saturating4x(std::uint64_t n) { return n > UINT64_MAX / 4 ? UINT64_MAX : n * 4; }

// Ends the process when the evaluation holds far more than its ceiling, stays stuck after being stopped
// for memory, or runs well past its budget.
class Watchdog {
 public:
  Watchdog(std::uint64_t ceiling, std::chrono::nanoseconds budget)
      : thread_([this, limit = Saturating4x(ceiling), end = std::chrono::steady_clock::now() + budget + kWatchdogGrace] {
          while (!stop_.load()) {
            const auto now = std::chrono::steady_clock::now();
            const std::int64_t stopped = interp::MemoryStoppedAt();
            if (interp::ProcessInUse() > limit ||
                (stopped != 0 && now.time_since_epoch().count() - stopped >
                                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(kStuckAfterMemory).count())) {
              std::_Exit(kWatchdogMemory);
            }
            if (now > end) std::_Exit(kWatchdogTime);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~Watchdog() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int Serve(int in, int out, std::string_view program, const Sandbox& base) {
  LineReader reader(in);
  auto line = reader.Next(kMaxRequest);
  if (!line) return Refuse(out, "the process running PAC files could not read what it was asked: " + line.error().Text());
  if (!*line) return Refuse(out, "the process running PAC files could not read what it was asked: the input ended");
  auto q = wire::DecodeRequest(**line);
  if (!q) return Refuse(out, "the process running PAC files was asked something it cannot read");
  if (q->Protocol != wire::kProtocol || q->Program != program) {
    return Refuse(out, fmt::format("the program file is linkvetter {} and the run that started it is linkvetter {}, so "
                                   "the file was replaced while the run was going",
                                   program, q->Program));
  }
  SetFences(q->BudgetNs, q->Ceiling);

  Sandbox s = base;
  s.Budget = std::chrono::nanoseconds(q->BudgetNs);
  s.Ceiling = q->Ceiling;
  s.MaxSource = q->MaxSource;
  s.MaxStack = q->MaxStack;
  s.MaxLookups = q->MaxLookups;
  s.MaxAnswer = q->MaxAnswer;
  s.MaxDirectives = q->MaxDirectives;
  s.Ports = {};
  if (q->Resolver) {
    s.Ports.Resolve = [out, &reader](std::string_view host) -> lv::Result<std::vector<std::string>> {
      wire::ChildLine ask;
      ask.Kind = wire::LineKind::Lookup;
      ask.Lookup = std::string(host);
      if (!WriteAll(out, wire::Encode(ask))) return Fail(Error::Of(ErrParentGone));
      auto answer = reader.Next(kMaxLookupAnswer);
      if (!answer || !*answer) return Fail(Error::Of(ErrParentGone));
      auto decoded = wire::DecodeLookupAnswer(**answer);
      if (!decoded) return Fail(Error::Of(ErrParentGone));
      if (!decoded->Failure.empty()) return Fail(decoded->Failure);
      return decoded->Addresses;
    };
  }
  if (q->Clock) {
    s.Ports.Now = [pinned = Pinned(q->NowUnixNs)] { return pinned; };
  }

  wire::ChildLine result;
  {
    Watchdog dog(q->Ceiling, s.Budget);
    result.Result = s.Evaluate(Context::Background(), q->Source, q->URL, q->Host);
  }
  (void)WriteAll(out, wire::Encode(result));
  return kServedResult;
}

}  // namespace lv::pac
