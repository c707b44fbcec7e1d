// Evaluating a PAC script in this process under hard limits: script size, time, memory, call depth,
// answer size and entries, distinct lookups; the clock and the random numbers pinned.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/interp/interp.h"
#include "adapter/pac/bounded.h"
#include "adapter/pac/wire.h"
#include "base/context.h"
#include "base/error.h"
#include "core/pac/helpers.h"
#include "core/pac/result.h"

namespace lv::pac {

// The helper names a child may report as unanswered, in the order they are installed.
inline constexpr std::array<std::string_view, 12> kHelperNames = {
    "isPlainHostName", "dnsDomainIs",     "localHostOrDomainIs", "isResolvable", "isInNet",   "dnsResolve",
    "myIpAddress",     "dnsDomainLevels", "shExpMatch",          "weekdayRange", "dateRange", "timeRange"};

// What the helpers of one evaluation observed.
struct HelperRecord {
  std::vector<std::string> unanswered;  // helper names with nothing behind them, in helper order
  bool used_clock = false;
};

// What the helpers of one evaluation may use.
struct HelperScope {
  Bounded& resolve;           // not Available() when there is no resolver
  std::optional<Moment> now;  // the pinned clock, taken once; empty without a clock
  std::function<bool()> expired;
  interp::Engine& engine;
  HelperRecord& record;
};

// Notes a helper that had nothing behind it, keeping the list in helper order and each name once.
void NoteUnanswered(HelperRecord& record, std::string_view name);

// Installs the helper functions into a fresh interpreter.
using Inject = std::function<lv::Result<void>(HelperScope& scope)>;
// The number of entries an answer text holds.
using Entries = std::function<std::size_t(std::string_view answer)>;

struct Sandbox {
  pac::Ports ports;
  std::chrono::nanoseconds budget{std::chrono::milliseconds(700)};
  std::uint64_t ceiling = 64u << 20;
  std::int64_t max_source = 1 << 20;
  std::int64_t max_stack = 2000;
  std::int64_t max_lookups = 4;
  std::int64_t max_answer = 16384;
  std::int64_t max_directives = 64;
  pac::Inject inject;
  pac::Entries entries;

  wire::Record Evaluate(const Context& ctx, std::string_view source, const std::string& url,
                        const std::string& host) const;
};

// The record of a script refused for its size before it was parsed; nothing when it fits.
std::optional<wire::Record> RefusedForSize(std::size_t size, std::int64_t max);

// The twelve helpers, each over the evaluation's bounded resolver and pinned clock.
lv::Result<void> InstallHelpers(HelperScope& scope);
// The limits of the live wiring with the twelve helpers and the answer grammar.
Sandbox LiveSandbox();

}  // namespace lv::pac
