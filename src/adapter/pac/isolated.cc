#include "adapter/pac/isolated.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "adapter/pac/lines.h"
#include "adapter/pac/stream.h"
#include "adapter/pac/wire.h"
#include "base/text.h"

namespace lv::pac {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxLine = 1u << 20;
constexpr std::size_t kMaxStderr = 4096;
constexpr std::size_t kMaxStderrShown = 200;

constexpr std::array<std::string_view, 7> kChildOutcomes = {kAnswered,  kNoAnswer,   kMalformed, kTimeLimit,
                                                            kMemoryCeiling, kStackLimit, kTooLarge};

// Keeps the first bytes the child writes to its standard error and drains the rest.
class ErrTail {
 public:
  explicit ErrTail(int fd) : fd_(fd) {}
  void Drain() {
    while (fd_ >= 0) {
      char chunk[4096];
      auto n = ReadSome(fd_, chunk, sizeof chunk, Clock::now());
      if (!n && Is(n.error(), ErrLineTimeout)) return;  // nothing waiting
      if (!n || *n == 0) {
        fd_ = -1;
        return;
      }
      const std::size_t room = kMaxStderr - std::min(kMaxStderr, kept_.size());
      kept_.append(chunk, std::min(room, *n));
    }
  }
  // The first non-blank line, trimmed and cut at a character boundary.
  std::string FirstLine() const {
    std::string_view rest = kept_;
    while (!rest.empty()) {
      const auto nl = rest.find('\n');
      std::string_view line = text::TrimSpace(rest.substr(0, nl));
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
      if (line.empty()) continue;
      std::size_t cut = 0;
      while (cut < line.size()) {
        const auto r = text::DecodeRune(line, cut);
        if (cut + r.width > kMaxStderrShown) break;
        cut += r.width;
      }
      return std::string(line.substr(0, cut));
    }
    return {};
  }

 private:
  int fd_;
  std::string kept_;
};

bool Acceptable(const wire::Record& r, const Sandbox& s) {
  if (std::find(kChildOutcomes.begin(), kChildOutcomes.end(), r.Outcome) == kChildOutcomes.end()) return false;
  for (const auto& name : r.Unanswered) {
    if (std::find(kHelperNames.begin(), kHelperNames.end(), name) == kHelperNames.end()) return false;
  }
  if (r.Outcome != kAnswered) return true;
  if (r.Raw.size() > static_cast<std::uint64_t>(std::max<std::int64_t>(s.MaxAnswer, 0))) return false;
  const std::size_t entries = s.Entries ? s.Entries(r.Raw) : 0;
  return entries > 0 && entries <= static_cast<std::uint64_t>(std::max<std::int64_t>(s.MaxDirectives, 0));
}

struct Conversation {
  std::optional<wire::Record> result;
  std::string failure;  // why the conversation ended without a result
  bool timedOut = false;
};

Conversation Converse(Child& child, Bounded& bounded, const Context& running, Clock::time_point end,
                      const Sandbox& s, ErrTail& err) {
  Conversation c;
  LineReader reader(child.Out);
  for (;;) {
    // Read in short slices so that the child's standard error never fills up and stalls it.
    const auto slice = std::min(end, Clock::now() + std::chrono::milliseconds(20));
    auto line = reader.Next(kMaxLine, slice);
    err.Drain();
    if (!line && Is(line.error(), ErrLineTimeout)) {
      if (Clock::now() >= end || running.Done()) {
        c.timedOut = true;
        return c;
      }
      continue;
    }
    if (!line) {
      if (Is(line.error(), ErrLineTooLong)) {
        c.failure = "the process running the PAC file answered with a line longer than this program reads";
      }
      return c;
    }
    if (!*line) return c;  // the output ended
    auto decoded = wire::DecodeChildLine(**line);
    if (decoded && decoded->Kind == wire::LineKind::Result && Acceptable(decoded->Result, s)) {
      c.result = std::move(decoded->Result);
      return c;
    }
    if (decoded && decoded->Kind == wire::LineKind::Refused) {
      c.failure = "the process running the PAC file refused it: " + decoded->Refused;
      return c;
    }
    if (decoded && decoded->Kind == wire::LineKind::Lookup && bounded.Available()) {
      wire::LookupAnswer a;
      if (auto answer = bounded(decoded->Lookup)) {
        a.Addresses = *answer;
      } else {
        a.Failure = answer.error().Text();
      }
      if (!WriteAll(child.In, wire::Encode(a), end)) return c;
      continue;
    }
    c.failure = "the process running the PAC file answered with something this program cannot read";
    return c;
  }
}

wire::Record Failed(std::string_view outcome, std::string detail) {
  wire::Record r;
  r.Outcome = std::string(outcome);
  r.Detail = std::move(detail);
  return r;
}

}  // namespace

wire::Record Isolated::Evaluate(const Context& ctx, std::string_view source, const std::string& url,
                                const std::string& host) const {
  auto budget = std::max(Sandbox.Budget, std::chrono::nanoseconds(0));
  if (auto left = ctx.Remaining()) budget = std::min(budget, std::chrono::duration_cast<std::chrono::nanoseconds>(*left));
  const auto end = Clock::now() + budget + Allowance;
  auto [running, stop] = Context::WithDeadline(ctx, end);

  Bounded bounded(Sandbox.Ports.Resolve, static_cast<std::size_t>(std::max<std::int64_t>(Sandbox.MaxLookups, 0)));
  auto merge = [&bounded](wire::Record r) {
    r.Asked = bounded.Asked();
    r.LookupsExhausted = r.LookupsExhausted || bounded.Exhausted();
    r.LookupsFailed = r.LookupsFailed || bounded.Failed();
    return r;
  };
  // A script the child would refuse for its size is refused here, without starting one.
  if (auto refused = RefusedForSize(source.size(), Sandbox.MaxSource)) return merge(*refused);
  const std::string notStarted = "the PAC file was not run: the process this program runs PAC files in could not be started";
  if (!Start) return merge(Failed(kEvaluatorFailed, notStarted));
  auto child = Start();
  if (!child) return merge(Failed(kEvaluatorFailed, notStarted));

  wire::Request q;
  q.Program = Program;
  q.Source = std::string(source);
  q.URL = url;
  q.Host = host;
  q.BudgetNs = budget.count();
  q.Ceiling = Sandbox.Ceiling;
  q.MaxSource = Sandbox.MaxSource;
  q.MaxStack = Sandbox.MaxStack;
  q.MaxLookups = Sandbox.MaxLookups;
  q.MaxAnswer = Sandbox.MaxAnswer;
  q.MaxDirectives = Sandbox.MaxDirectives;
  q.Resolver = static_cast<bool>(Sandbox.Ports.Resolve);
  q.Clock = static_cast<bool>(Sandbox.Ports.Now);
  if (q.Clock) {
    q.NowUnixNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Sandbox.Ports.Now().Utc.time_since_epoch()).count();
  }

  ErrTail err(child->Err);
  Conversation c;
  if (WriteAll(child->In, wire::Encode(q), end)) c = Converse(*child, bounded, running, end, Sandbox, err);
  CloseStream(child->In);
  const bool ended = !c.result.has_value();
  if (ended) child->End();
  const int code = child->Wait();
  err.Drain();
  CloseStream(child->Out);
  CloseStream(child->Err);
  const bool expired = running.Done();
  stop();

  if (c.result) return merge(*std::move(c.result));
  if (code == 70) {
    return merge(Failed(kMemoryCeiling, "the PAC file was stopped for holding more memory than this run allows"));
  }
  if (c.timedOut || expired || code == 71) {
    return merge(Failed(kTimeLimit, "the PAC file was stopped for running past the time this run allows"));
  }
  if (!c.failure.empty()) return merge(Failed(kEvaluatorFailed, c.failure));
  std::string detail = fmt::format("the process running the PAC file ended before it answered, with exit code {}", code);
  if (auto first = err.FirstLine(); !first.empty()) detail += ": " + first;
  return merge(Failed(kEvaluatorFailed, detail));
}

}  // namespace lv::pac
