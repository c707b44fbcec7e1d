// Walks the six layers in order under an overall budget and a per-layer limit, holds each to the
// layer contract, masks what the report must not show, and assembles the report.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/run/answer.h"
#include "base/context.h"
#include "base/error.h"
#include "core/redact/redaction.h"
#include "core/report/model.h"

namespace lv::run {

struct Options {
  report::Tool tool;
  std::string target;  // as shown
  report::Platform platform;
  report::PrivilegeLevel privilege;
  std::optional<redact::Redaction> redaction;  // credential masking only when absent
  std::chrono::nanoseconds budget{0};          // zero or less: no overall limit
  std::chrono::nanoseconds layer_budget{0};    // zero or less: no per-layer limit
  // The wall clock, read once to stamp the start; budgets and the duration use the context's clock.
  std::function<report::Instant()> now;
  run::Layers layers;
  std::vector<report::Note> notes;  // known before the run, placed first
};

// An error means no report at all: no clock, a layer without a function, or a context that was done
// before a layer's turn or when the last layer returned (the caller asks the context whether that was
// an interrupt).
Result<report::Report> Execute(const Context& ctx, Options options);

}  // namespace lv::run
