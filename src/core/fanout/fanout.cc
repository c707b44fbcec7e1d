/*
 * Runs a caller's attempt for every index in waves of kAtOnce threads, joining each wave before
 * starting the next. An exception escaping an attempt becomes text in that index's slot instead of
 * crossing the thread. Over then reports the lowest-index fault as its error. LimitFor derives one
 * attempt's time allowance from what is left before a deadline and a per-attempt limit.
 */
#include "core/fanout/fanout.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

namespace lv::fanout {
namespace {

// What an escaped exception carried, in words.
std::string FaultText(const std::exception_ptr& fault) {
  // Rethrowing is the only way to get at the exception inside an exception_ptr: standard
  // exceptions give what(), anything else a fixed phrase.
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception that carries no message";
  }
}

void RunOne(const std::function<void(int)>& attempt, int i, std::optional<std::string>& fell) {
  try {
    attempt(i);
  } catch (...) {
    fell = FaultText(std::current_exception());
  }
}

void RunWave(const std::function<void(int)>& attempt, int first, int last,
             std::vector<std::optional<std::string>>& fell) {
  std::vector<std::jthread> wave;
  wave.reserve(static_cast<std::size_t>(last - first));
  for (int i = first; i < last; ++i) {
    auto& slot = fell[static_cast<std::size_t>(i)];
    try {
      // The thread holds a reference to its own slot; fell is sized before the first wave, so the
      // reference stays valid while the thread runs.
      wave.emplace_back([&attempt, i, &slot] { RunOne(attempt, i, slot); });
    } catch (const std::system_error& e) {
      // No thread could be started for this item; say so in its slot rather than throw past the layer.
      slot = e.what();
    }
  }
}  // the jthreads join here: the wave barrier

}  // namespace

Result<void> Over(int count, const std::function<void(int index)>& attempt) {
  // A zero or negative count gives an empty vector and no wave, so Over succeeds without calling
  // attempt.
  std::vector<std::optional<std::string>> fell(static_cast<std::size_t>(std::max(count, 0)));
  for (int first = 0; first < count; first += kAtOnce) {
    RunWave(attempt, first, std::min(count, first + kAtOnce), fell);
  }
  // Scanning in index order reports the lowest faulting index, not the one that failed first in
  // time.
  for (std::size_t i = 0; i < fell.size(); ++i) {
    if (fell[i]) return Fail(fmt::format("attempt {} fell over inside this program: {}", i, *fell[i]));
  }
  return {};
}

// With a deadline the smaller of left and a positive per-attempt limit wins: left 25s and per 10s
// give 10s, left 4s gives 4s. Left zero or negative gives zero, and no deadline with per zero
// gives nullopt.
std::optional<std::chrono::nanoseconds> LimitFor(std::optional<std::chrono::nanoseconds> left,
                                                 std::chrono::nanoseconds per_attempt) {
  using std::chrono::nanoseconds;
  if (!left) {
    if (per_attempt <= nanoseconds::zero()) return std::nullopt;
    return per_attempt;
  }
  if (*left <= nanoseconds::zero()) return nanoseconds::zero();
  if (per_attempt > nanoseconds::zero() && per_attempt < *left) return per_attempt;
  return *left;
}

}  // namespace lv::fanout
