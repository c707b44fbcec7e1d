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

constexpr std::array<std::string_view, 7> kChildOutcomes = {
    kAnswered, kNoAnswer, kMalformed, kTimeLimit, kMemoryCeiling, kStackLimit, kTooLarge};

// Keeps the first bytes the child writes to its standard error and drains the rest.
class ErrTail {
 public:
  explicit ErrTail(int fd) : fd_(fd) {}
  void Drain() {
    while (fd_ >= 0) {
      char chunk[4096];
      auto n = ReadSome(fd_, chunk, sizeof chunk, Clock::now());
      if (!n && Is(n.error(), kErrTimeout)) return;  // nothing waiting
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
  if (std::find(kChildOutcomes.begin(), kChildOutcomes.end(), r.outcome) == kChildOutcomes.end())
    return false;
  for (const auto& name : r.unanswered) {
    if (std::find(kHelperNames.begin(), kHelperNames.end(), name) == kHelperNames.end()) return false;
  }
  if (r.outcome != kAnswered) return true;
  if (r.raw.size() > static_cast<std::uint64_t>(std::max<std::int64_t>(s.max_answer, 0))) return false;
  const std::size_t entries = s.entries ? s.entries(r.raw) : 0;
  return entries > 0 && entries <= static_cast<std::uint64_t>(std::max<std::int64_t>(s.max_directives, 0));
}

struct Conversation {
  std::optional<wire::Record> result;
  std::string failure;  // why the conversation ended without a result
  bool timed_out = false;
};

Conversation Converse(Child& child, Bounded& bounded, const Context& running, Clock::time_point end,
                      const Sandbox& s, ErrTail& err) {
  Conversation c;
  LineReader reader(child.out);
  for (;;) {
    // Read in short slices so that the child's standard error never fills up and stalls it.
    const auto slice = std::min(end, Clock::now() + std::chrono::milliseconds(20));
    auto line = reader.Next(kMaxLine, slice);
    err.Drain();
    if (!line && Is(line.error(), kErrTimeout)) {
      if (Clock::now() >= end || running.Done()) {
        c.timed_out = true;
        return c;
      }
      continue;
    }
    if (!line) {
      if (Is(line.error(), kErrLineTooLong)) {
        c.failure = "the process running the PAC file answered with a line longer than this program reads";
      }
      return c;
    }
    if (!*line) return c;  // the output ended
    auto decoded = wire::DecodeChildLine(**line);
    if (decoded && decoded->kind == wire::LineKind::kResult && Acceptable(decoded->result, s)) {
      c.result = std::move(decoded->result);
      return c;
    }
    if (decoded && decoded->kind == wire::LineKind::kRefused) {
      c.failure = "the process running the PAC file refused it: " + decoded->refused;
      return c;
    }
    if (decoded && decoded->kind == wire::LineKind::kLookup && bounded.Available()) {
      wire::LookupAnswer a;
      if (auto answer = bounded(decoded->lookup)) {
        a.addresses = *answer;
      } else {
        a.failure = answer.error().Text();
      }
      if (!WriteAll(child.in, wire::Encode(a), end)) return c;
      continue;
    }
    c.failure = "the process running the PAC file answered with something this program cannot read";
    return c;
  }
}

wire::Record Failed(std::string_view outcome, std::string detail) {
  wire::Record r;
  r.outcome = std::string(outcome);
  r.detail = std::move(detail);
  return r;
}

}  // namespace

wire::Record Isolated::Evaluate(const Context& ctx, std::string_view source, const std::string& url,
                                const std::string& host) const {
  auto budget = std::max(sandbox.budget, std::chrono::nanoseconds(0));
  if (auto left = ctx.Remaining())
    budget = std::min(budget, std::chrono::duration_cast<std::chrono::nanoseconds>(*left));
  const auto end = Clock::now() + budget + allowance;
  ScopedContext running{ctx, end};

  Bounded bounded(sandbox.ports.resolve,
                  static_cast<std::size_t>(std::max<std::int64_t>(sandbox.max_lookups, 0)));
  auto merge = [&bounded](wire::Record r) {
    r.asked = bounded.Asked();
    r.lookups_exhausted = r.lookups_exhausted || bounded.Exhausted();
    r.lookups_failed = r.lookups_failed || bounded.Failed();
    return r;
  };
  // A script the child would refuse for its size is refused here, without starting one.
  if (auto refused = RefusedForSize(source.size(), sandbox.max_source)) return merge(*refused);
  const std::string not_started =
      "the PAC file was not run: the process this program runs PAC files in could not be started";
  if (!start) return merge(Failed(kEvaluatorFailed, not_started));
  auto child = start();
  if (!child) return merge(Failed(kEvaluatorFailed, not_started));

  wire::Request q;
  q.program = program;
  q.source = std::string(source);
  q.url = url;
  q.host = host;
  q.budget_ns = budget.count();
  q.ceiling = sandbox.ceiling;
  q.max_source = sandbox.max_source;
  q.max_stack = sandbox.max_stack;
  q.max_lookups = sandbox.max_lookups;
  q.max_answer = sandbox.max_answer;
  q.max_directives = sandbox.max_directives;
  q.resolver = static_cast<bool>(sandbox.ports.resolve);
  q.clock = static_cast<bool>(sandbox.ports.now);
  if (q.clock) {
    q.now_unix_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(sandbox.ports.now().utc.time_since_epoch())
            .count();
  }

  ErrTail err(child->err);
  Conversation c;
  if (WriteAll(child->in, wire::Encode(q), end)) c = Converse(*child, bounded, running, end, sandbox, err);
  CloseStream(child->in);
  const bool ended = !c.result.has_value();
  if (ended) child->end();
  const int code = child->wait();
  err.Drain();
  CloseStream(child->out);
  CloseStream(child->err);
  const bool expired = running.Done();

  if (c.result) return merge(*std::move(c.result));
  if (code == 70) {
    return merge(
        Failed(kMemoryCeiling, "the PAC file was stopped for holding more memory than this run allows"));
  }
  if (c.timed_out || expired || code == 71) {
    return merge(Failed(kTimeLimit, "the PAC file was stopped for running past the time this run allows"));
  }
  if (!c.failure.empty()) return merge(Failed(kEvaluatorFailed, c.failure));
  std::string detail =
      fmt::format("the process running the PAC file ended before it answered, with exit code {}", code);
  if (auto first = err.FirstLine(); !first.empty()) detail += ": " + first;
  return merge(Failed(kEvaluatorFailed, detail));
}

}  // namespace lv::pac
