// Status words with their severity, and the closed list of reasons a status is UNKNOWN.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "core/vocab/word.h"

namespace lv::status {

// A status word. It may hold a word outside the vocabulary (read from a saved report); Valid tells.
class Status {
 public:
  Status() = default;
  explicit Status(std::string v) : value_(std::move(v)) {}

  bool Valid() const;
  // 1 (FAIL, worst) to 4 (PASS). A word outside the vocabulary is a programming error: it throws
  // std::logic_error, which the program frame reports as an internal failure.
  int Severity() const;
  bool RequiresReason() const { return value_ == "UNKNOWN"; }
  bool RequiresDetail() const { return value_ != "PASS"; }
  const std::string& String() const { return value_; }

  bool operator==(const Status&) const = default;

 private:
  std::string value_;
};

inline const Status kFail{"FAIL"};
inline const Status kWarn{"WARN"};
inline const Status kUnknown{"UNKNOWN"};
inline const Status kPass{"PASS"};

// The worst of the list: starts from PASS and replaces it only by a strictly worse entry.
Status Worst(std::span<const Status> statuses);

extern const std::array<vocab::WordEntry, 10> kReasons;

// Why a status is UNKNOWN; the meaning of each reason is its description.
class Reason : public vocab::Word<kReasons> {
 public:
  using Word::Word;
  std::string_view Description() const { return Meaning(); }
};

inline const Reason kUnrecognizedOutput{"unrecognized_output"};
inline const Reason kTimeout{"timeout"};
inline const Reason kAccessDenied{"access_denied"};
inline const Reason kProbeError{"probe_error"};
inline const Reason kSkippedBudget{"skipped_budget"};
inline const Reason kNothingToCheck{"nothing_to_check"};
inline const Reason kTransportError{"transport_error"};
inline const Reason kUndetermined{"undetermined"};
inline const Reason kLimitExceeded{"limit_exceeded"};
inline const Reason kCredentialsRequired{"credentials_required"};

// Every reason in table order.
std::span<const Reason> AllReasons();

}  // namespace lv::status
