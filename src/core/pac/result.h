// What one evaluation of an automatic configuration script produced, and the reading of the text
// its FindProxyForURL returned.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lv::pac {

// How an evaluation ended.
inline constexpr std::string_view kAnswered = "answered";
inline constexpr std::string_view kNoAnswer = "no_answer";
inline constexpr std::string_view kMalformed = "malformed";
inline constexpr std::string_view kTimeLimit = "time_limit";
inline constexpr std::string_view kMemoryCeiling = "memory_ceiling";
inline constexpr std::string_view kStackLimit = "stack_limit";
inline constexpr std::string_view kTooLarge = "too_large";
inline constexpr std::string_view kEvaluatorFailed = "evaluator_failed";

// One entry of a script's answer: a keyword and what follows it.
struct Directive {
  std::string kind;      // upper-cased keyword
  std::string endpoint;  // the rest of the entry
  bool recognised = false;

  // Recognised, no blank in the endpoint, and an endpoint exactly when the kind is not DIRECT.
  bool Usable() const;
  bool operator==(const Directive&) const = default;
};

struct Result {
  std::string outcome;
  std::vector<Directive> directives;  // only for "answered"
  std::string raw;
  std::string detail;
  bool used_randomness = false;
  bool used_clock = false;
  std::vector<std::string> unanswered;  // helper names that had nothing behind them, in helper order
  std::vector<std::string> asked;       // distinct host names looked up, in order of first asking
  bool lookups_exhausted = false;
  bool lookups_failed = false;
};

// "PROXY a:1; ; direct" -> PROXY a:1, DIRECT.
std::vector<Directive> ParseDirectives(std::string_view answer);

}  // namespace lv::pac
