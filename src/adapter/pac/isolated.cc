#include "adapter/pac/isolated.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "adapter/pac/lines.h"
#include "adapter/pac/serve.h"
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

// Keeps the first bytes the child writes to its standard error, reading them as they come on a thread of
// its own so that the pipe never fills up and stalls the child, and drains the rest.
class ErrTail {
 public:
  explicit ErrTail(int fd) : fd_(fd), thread_([this] { Read(); }) {}
  ~ErrTail() { Finish(); }
  ErrTail(const ErrTail&) = delete;
  ErrTail& operator=(const ErrTail&) = delete;

  // Stops reading once what is waiting has been read; the child is gone or ended by then.
  void Finish() {
    stop_.Cancel();
    if (thread_.joinable()) thread_.join();
  }
  // The first non-blank line, trimmed and cut at a character boundary. After Finish.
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
  void Read() {
    char chunk[4096];
    for (;;) {
      auto n = ReadSome(stop_, fd_, chunk, sizeof chunk, std::nullopt);
      if (!n && stop_.Done()) break;
      if (!n || *n == 0) return;
      Keep(chunk, *n);
    }
    // Told to stop: what is already in the pipe is still read.
    for (;;) {
      auto n = ReadSome(Context(), fd_, chunk, sizeof chunk, Clock::now());
      if (!n || *n == 0) return;
      Keep(chunk, *n);
    }
  }
  void Keep(const char* data, std::size_t n) {
    const std::size_t room = kMaxStderr - std::min(kMaxStderr, kept_.size());
    kept_.append(data, std::min(room, n));
  }

  int fd_;
  std::string kept_;  // the thread's until Finish
  ScopedContext stop_{Context()};
  std::thread thread_;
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

// What the parent answers to a lookup the child asks for, under the parent's own count.
wire::LookupAnswer Answer(Bounded& bounded, const std::string& host) {
  wire::LookupAnswer a;
  if (auto answer = bounded(host)) {
    a.addresses = *answer;
  } else if (!answer.error().Text().empty()) {  // the line carries no failure without its sentence
    a.failure = answer.error().Text();
  }
  return a;
}

// Reads the child's lines until its result, a refusal, something unreadable, the end of its output, or
// the end of the time (running's deadline, end, or its cancellation), answering its lookups on the way.
Conversation Converse(Child& child, Bounded& bounded, const Context& running, Clock::time_point end,
                      const Sandbox& s) {
  Conversation c;
  LineReader reader(child.out);
  for (;;) {
    auto line = reader.Next(running, kMaxLine, end);
    if (!line && (Is(line.error(), kErrTimeout) || running.Done())) {
      c.timed_out = true;
      return c;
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
      if (!WriteAll(running, child.in, wire::Encode(Answer(bounded, decoded->lookup)), end)) return c;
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

// How an evaluation without an acceptable result ended, in the order the signs are believed.
enum class Ending { kMemory, kTime, kFailure, kExited };

struct EndingText {
  Ending ending;
  std::string_view outcome;
  std::string_view detail;  // empty: the conversation's failure, or the exit, says what happened
};

constexpr EndingText kEndingTexts[] = {
    {Ending::kMemory, kMemoryCeiling,
     "the PAC file was stopped for holding more memory than this run allows"},
    {Ending::kTime, kTimeLimit, "the PAC file was stopped for running past the time this run allows"},
    {Ending::kFailure, kEvaluatorFailed, ""},
    {Ending::kExited, kEvaluatorFailed, ""},
};

// What happened, from the conversation, the exit code and whether the time ran out.
Ending Judge(const Conversation& c, int code, bool expired) {
  if (code == kWatchdogMemory) return Ending::kMemory;
  if (c.timed_out || expired || code == kWatchdogTime) return Ending::kTime;
  if (!c.failure.empty()) return Ending::kFailure;
  return Ending::kExited;
}

// The sentence for what happened.
wire::Record Describe(Ending ending, const Conversation& c, int code, const ErrTail& err) {
  const auto& text = *std::find_if(std::begin(kEndingTexts), std::end(kEndingTexts),
                                   [ending](const EndingText& t) { return t.ending == ending; });
  if (!text.detail.empty()) return Failed(text.outcome, std::string(text.detail));
  if (ending == Ending::kFailure) return Failed(text.outcome, c.failure);
  std::string detail =
      fmt::format("the process running the PAC file ended before it answered, with exit code {}", code);
  if (auto first = err.FirstLine(); !first.empty()) detail += ": " + first;
  return Failed(text.outcome, detail);
}

// The time the child is given: the budget, held within the context's own.
std::chrono::nanoseconds BudgetOf(const Context& ctx, const Sandbox& s) {
  auto budget = std::max(s.budget, std::chrono::nanoseconds(0));
  if (auto left = ctx.Remaining())
    budget = std::min(budget, std::chrono::duration_cast<std::chrono::nanoseconds>(*left));
  return budget;
}

wire::Request RequestFor(std::string_view source, const std::string& url, const std::string& host,
                         const std::string& program, std::chrono::nanoseconds budget, const Sandbox& s) {
  wire::Request q;
  q.program = program;
  q.source = std::string(source);
  q.url = url;
  q.host = host;
  q.budget_ns = budget.count();
  q.ceiling = s.ceiling;
  q.max_source = s.max_source;
  q.max_stack = s.max_stack;
  q.max_lookups = s.max_lookups;
  q.max_answer = s.max_answer;
  q.max_directives = s.max_directives;
  q.resolver = static_cast<bool>(s.ports.resolve);
  q.clock = static_cast<bool>(s.ports.now);
  if (q.clock) {
    q.now_unix_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(s.ports.now().utc.time_since_epoch()).count();
  }
  return q;
}

// The evaluation's record with the parent's own count of lookups merged in.
wire::Record Merged(wire::Record r, const Bounded& bounded) {
  r.asked = bounded.Asked();
  r.lookups_exhausted = r.lookups_exhausted || bounded.Exhausted();
  r.lookups_failed = r.lookups_failed || bounded.Failed();
  return r;
}

}  // namespace

wire::Record Isolated::Evaluate(const Context& ctx, std::string_view source, const std::string& url,
                                const std::string& host) const {
  const auto budget = BudgetOf(ctx, sandbox);
  const auto end = Clock::now() + budget + allowance;
  ScopedContext running{ctx, end};

  Bounded bounded(sandbox.ports.resolve,
                  static_cast<std::size_t>(std::max<std::int64_t>(sandbox.max_lookups, 0)));
  // A script the child would refuse for its size is refused here, without starting one.
  if (auto refused = RefusedForSize(source.size(), sandbox.max_source)) return Merged(*refused, bounded);
  const std::string not_started =
      "the PAC file was not run: the process this program runs PAC files in could not be started";
  if (!start) return Merged(Failed(kEvaluatorFailed, not_started), bounded);
  auto child = start();
  if (!child) return Merged(Failed(kEvaluatorFailed, not_started), bounded);

  ErrTail err(child->err);
  Conversation c;
  if (WriteAll(running, child->in, wire::Encode(RequestFor(source, url, host, program, budget, sandbox)),
               end))
    c = Converse(*child, bounded, running, end, sandbox);
  CloseStream(child->in);
  if (!c.result) child->end();
  const int code = child->wait(ctx);
  err.Finish();
  CloseStream(child->out);
  CloseStream(child->err);
  const bool expired = running.Done();

  if (c.result) return Merged(*std::move(c.result), bounded);
  return Merged(Describe(Judge(c, code, expired), c, code, err), bounded);
}

}  // namespace lv::pac
