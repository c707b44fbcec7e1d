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
  std::string Name;     // "linkvetter"
  std::string Version;  // "0.3.0"
};

struct Platform {
  std::string OS;    // e.g. "windows"
  std::string Arch;  // e.g. "amd64"
  Tristate Container;
};

struct Run {
  Instant StartedAt{};
  std::chrono::nanoseconds Duration{0};
  std::string Target;  // as shown in the report, masked
  report::PrivilegeLevel PrivilegeLevel;
  report::Platform Platform;
  bool Redacted = false;        // made with name masking on
  bool BudgetExceeded = false;  // some layer was skipped for lack of time
};

struct Verdict {
  status::Status Status;
  std::string Sentence;
  layer::ID Layer;  // empty when no single layer decided
  exitcode::Code ExitCode;
};

struct LayerResult {
  layer::ID ID;
  status::Status Status;
  status::Reason Reason;                         // empty unless UNKNOWN
  std::string Detail;                            // required unless PASS
  std::optional<std::vector<Finding>> Findings;  // absent when the layer returned none

  bool Assessed() const { return Status != status::UNKNOWN; }
};

// A remark about a part of the report rather than about the machine.
struct Note {
  NoteKind Kind;
  layer::ID Layer;
  std::string Field;  // a path of JSON keys, "[]" for every element of a list
  status::Reason Reason;
  std::string Detail;
};

struct Report {
  report::Tool Tool;
  report::Run Run;
  report::Verdict Verdict;
  std::vector<LayerResult> Layers;  // registry order, L0..L5
  std::vector<Note> Notes;
};

}  // namespace lv::report
