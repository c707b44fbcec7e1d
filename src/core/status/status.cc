/*
 * Backs the status and reason vocabularies. A private table gives each of the four status words a
 * severity, and kReasons gives each reason word its description. Valid and Severity both scan the
 * status table by exact, case-sensitive string comparison. Worst folds a list using those
 * severities.
 */
#include "core/status/status.h"

#include <array>
#include <stdexcept>

#include "base/text.h"

namespace lv::status {
namespace {

struct Word {
  std::string_view word;
  int severity;
};
// A lower number is worse: FAIL is 1 and PASS is 4. Worst relies on this order.
constexpr std::array<Word, 4> kStatuses{{{"FAIL", 1}, {"WARN", 2}, {"UNKNOWN", 3}, {"PASS", 4}}};

}  // namespace

// AllReasons lists these same ten words in the same order.
const std::array<vocab::WordEntry, 10> kReasons{{
    {"unrecognized_output", "the probe produced output linkvetter does not recognize"},
    {"timeout", "the probe did not finish within its time limit"},
    {"access_denied", "linkvetter was not allowed to read this"},
    {"probe_error", "the probe itself failed to run"},
    {"skipped_budget", "skipped because the run exceeded its overall time budget"},
    {"nothing_to_check", "this layer ran and there was nothing on this machine for it to look at"},
    {"transport_error", "every attempt to ask failed on the wire rather than inside linkvetter"},
    {"undetermined", "this layer asked, and what came back does not settle the question"},
    {"limit_exceeded", "a ceiling linkvetter sets stopped this before it produced an answer"},
    {"credentials_required",
     "the proxy this URL goes through demands credentials, and this run has none to offer"},
}};

bool Status::Valid() const {
  for (const auto& w : kStatuses) {
    if (w.word == value_) return true;
  }
  return false;
}

int Status::Severity() const {
  for (const auto& w : kStatuses) {
    if (w.word == value_) return w.severity;
  }
  // Throws instead of returning a default, so an unknown word can never be ranked by accident.
  throw std::logic_error("status: severity requested for unknown status " + text::Quote(value_));
}

Status Worst(std::span<const Status> statuses) {
  Status worst = kPass;
  for (const auto& s : statuses) {
    // The strict comparison keeps the earlier entry on a tie. An empty list returns PASS. Any
    // invalid status in the list throws through Severity.
    if (s.Severity() < worst.Severity()) worst = s;
  }
  return worst;
}

std::span<const Reason> AllReasons() {
  // Built once, on the first call, and returned as a view of static storage.
  static const std::array<Reason, 10> kAll{
      kUnrecognizedOutput, kTimeout,        kAccessDenied, kProbeError,    kSkippedBudget,
      kNothingToCheck,     kTransportError, kUndetermined, kLimitExceeded, kCredentialsRequired};
  return kAll;
}

}  // namespace lv::status
