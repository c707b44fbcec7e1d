// The report: the one record every layer fills, the engine assembles, the verdict reads and
// every renderer writes out.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/exitcode/exitcode.h"
#include "core/layer/layer.h"
#include "core/report/finding.h"
#include "core/report/vocabulary.h"
#include "core/status/status.h"

namespace lv::report {

// A wall-clock time. The default (zero) value means "not set".
using Instant = std::chrono::system_clock::time_point;

struct Tool {
  std::string name;     // "linkvetter"
  std::string version;  // "0.3.0"
};

struct Platform {
  std::string os;    // e.g. "windows"
  std::string arch;  // e.g. "amd64"
  Tristate container;
};

struct Run {
  Instant started_at{};
  std::chrono::nanoseconds duration{0};
  std::string target;  // as shown in the report, masked
  report::PrivilegeLevel privilege_level;
  report::Platform platform;
  bool redacted = false;         // made with name masking on
  bool budget_exceeded = false;  // some layer was skipped for lack of time
};

struct Verdict {
  status::Status status;
  std::string sentence;
  layer::ID layer;  // empty when no single layer decided
  exitcode::Code exit_code;
};

struct LayerResult {
  layer::ID id;
  status::Status status;
  status::Reason reason;                         // empty unless UNKNOWN
  std::string detail;                            // required unless PASS
  std::optional<std::vector<Finding>> findings;  // absent when the layer returned none

  bool Assessed() const { return status != status::kUnknown; }
};

// A remark about a part of the report rather than about the machine.
struct Note {
  NoteKind kind;
  layer::ID layer;
  std::string field;  // a path of JSON keys, "[]" for every element of a list
  status::Reason reason;
  std::string detail;
};

struct Report {
  report::Tool tool;
  report::Run run;
  report::Verdict verdict;
  std::vector<LayerResult> layers;  // registry order, L0..L5
  std::vector<Note> notes;
};

}  // namespace lv::report
